#pragma once
// One real main window per test, shown on the screen, with the program-wide values reset, a
// temporary folder for the test's files and a recorder that answers message boxes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "WindowDriver.h"
#include "app/Unit1.h"

class FormFixture : public ::testing::Test {
 protected:
  FormFixture();
  ~FormFixture() override;

  // The report's lines as UTF-8.
  std::vector<std::string> ReportLines() const;
  std::string LastReportLine() const;
  // Which of Button1..Button7 are enabled, as a string of seven '1'/'0'.
  std::string EnabledButtons() const;

  // Runs `action` from the event loop every few milliseconds until it returns true.
  void WhileBusy(std::function<bool()> action);

  // A sparse file of `size` bytes (zeros) named `name` in the test's folder.
  std::string SparseFile(const std::string& name, std::int64_t size) const;

  TempDir dir;
  ModalBoxAnswerer boxes;
  TForm1 form;

 private:
  std::unique_ptr<RepeatingAction> busy_action_;
};

// The test program's own file, as its main was started.
const std::string& TestProgramFile();
