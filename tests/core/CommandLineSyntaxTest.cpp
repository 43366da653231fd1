// The program's own split of a Windows command line (under Wine the same table is also checked
// against the system's, in win32/Win32CommandLineTest.cpp).

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "CommandLineCases.h"
#include "platform/CommandLineSyntax.h"

namespace {

TEST(CommandLineSyntax, SplitsAsTheSystemDoes) {
  for (const CommandLineCase& test_case : CommandLineCases()) {
    EXPECT_EQ(platform::SplitWindowsCommandLine(std::string_view(test_case.line)),
              test_case.arguments)
        << test_case.line;
  }
}

TEST(CommandLineSyntax, WideCommandLinesSplitByTheSameRules) {
  const std::vector<std::wstring> expected = {L"C:\\a b\\prog.exe", L"x\"y", L"\\\\s\\f", L""};
  EXPECT_EQ(platform::SplitWindowsCommandLine(
                std::wstring_view(L"\"C:\\a b\\prog.exe\" x\\\"y \\\\s\\f \"\"")),
            expected);
}

TEST(CommandLineSyntax, AnEmptyLineHasNoArguments) {
  EXPECT_TRUE(platform::SplitWindowsCommandLine(std::string_view()).empty());
}

}  // namespace
