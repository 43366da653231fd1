// Entry point of the Win32 component tests. Started with `--print-arguments FILE ...`, the program
// instead writes the arguments that the application object reads to FILE: the tests start it so
// to see names reach the program whole.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "components/Application.h"
#include "tests/support/WindowDriver.h"

namespace {

int PrintArguments(int argc, char** argv) {
  TApplication application(argc, argv);
  const std::vector<std::string> arguments = application.Arguments();
  // The file's own name came in as the third argument: it is ASCII in the tests.
  std::ofstream out(argv[2], std::ios::binary);
  for (const std::string& argument : arguments) out << argument << '\n';
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--print-arguments") == 0)
    return PrintArguments(argc, argv);
  StartWidgetSetForTests(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
