#pragma once
// One real main window per test, shown on the screen, with the program-wide values reset, a
// temporary folder for the test's files and a recorder that answers message boxes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "WindowDriver.h"
#include "app/Unit1.h"

// What a test saw of the window while a call hung.
struct Watched {
  using Clock = std::chrono::steady_clock;
  bool hung = false;
  std::vector<long> gaps;  // milliseconds between two turns of event handling, sorted
  bool busy_cursor = false;
  std::string buttons;        // the enabled buttons, as EnabledButtons() gives them
  Clock::time_point acted{};  // when the test acted (closed the window, clicked, released)
  Clock::time_point ended{};  // when the handler under test returned

  long LongestGap() const { return gaps.empty() ? 0 : gaps.back(); }
  long MedianGap() const { return gaps.empty() ? 0 : gaps[gaps.size() / 2]; }
};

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
  // Once `hung()` says a call hangs, from the event loop: runs `at_hang`, notes the time in
  // `acted`, and closes the window (`close`) or presses Cancel.
  void CloseOrCancelOnceHung(std::function<bool()> hung, bool close,
                             std::chrono::steady_clock::time_point& acted,
                             std::function<void()> at_hang = {});

  // Runs `handler` while recording the window's turns of event handling from the moment `hung()`
  // first says a call hangs; `watch` later, notes the window's state and calls `act`.
  Watched WatchWhileHung(const std::function<bool()>& hung, std::chrono::milliseconds watch,
                         const std::function<void()>& handler, const std::function<void()>& act);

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
