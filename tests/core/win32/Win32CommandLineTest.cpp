// The program splits its command line itself; here every line of the table is also split by the
// system (CommandLineToArgvW), and the two must agree.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommandLineCases.h"
#include "platform/CommandLineSyntax.h"
#include "platform/Process.h"
#include "platform/win32/Wide.h"

namespace {

struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

std::vector<std::wstring> SystemSplit(const std::wstring& line) {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreeDeleter> arguments(
      CommandLineToArgvW(line.c_str(), &count));
  std::vector<std::wstring> result;
  if (arguments == nullptr) return result;
  for (int i = 0; i < count; ++i) result.emplace_back(arguments.get()[i]);
  return result;
}

TEST(Win32CommandLineTest, TheProgramSplitsEveryLineAsTheSystemDoes) {
  for (const CommandLineCase& test_case : CommandLineCases()) {
    const std::optional<std::wstring> line = platform::win32::Utf8ToWide(test_case.line);
    ASSERT_TRUE(line.has_value()) << test_case.line;
    EXPECT_EQ(platform::SplitWindowsCommandLine(std::wstring_view(*line)), SystemSplit(*line))
        << test_case.line;
  }
}

TEST(Win32CommandLineTest, TheRunningProgramsArgumentsAreItsCommandLineSplit) {
  const std::vector<std::wstring> system = SystemSplit(GetCommandLineW());
  std::vector<std::string> expected;
  for (const std::wstring& argument : system)
    expected.push_back(platform::win32::WideToUtf8(argument).value_or(std::string()));
  EXPECT_EQ(platform::CommandLine(0, nullptr), expected);
}

}  // namespace
