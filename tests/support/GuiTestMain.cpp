// Entry point of the window tests: one application object of the widget set for all of them.

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "FormFixture.h"
#include "WindowDriver.h"
#include "platform/Codeset.h"

namespace {
std::string g_program_file;
}  // namespace

const std::string& TestProgramFile() {
  return g_program_file;
}

int main(int argc, char** argv) {
  // As the program does: the locale's codeset is taken before the widget set starts.
  std::setlocale(LC_ALL, "");
  static_cast<void>(platform::SystemCodeset());
  if (argc > 0) g_program_file = std::filesystem::absolute(argv[0]).string();
  StartWidgetSetForTests(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
