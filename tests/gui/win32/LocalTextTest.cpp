// Text at the system boundary: UTF-8 in the program, UTF-16 in the wide-character calls, and
// outside bytes made valid UTF-8 for display and for report lines.

#include <gtest/gtest.h>

#include <string>

#include "components/LocalText.h"
#include "components/win32/ToolkitText.h"

namespace {

struct Conversion {
  std::string utf8;
  std::wstring utf16;
};

TEST(WideTextWin32Test, WellFormedTextRoundTrips) {
  const Conversion cases[] = {
      {"", L""},
      {"plain.txt", L"plain.txt"},
      {"C:\\データ\\比較用.md5", L"C:\\データ\\比較用.md5"},
      {"caf\xC3\xA9", L"caf\u00E9"},
      // Beyond the first plane: a surrogate pair in UTF-16.
      {"\xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6", L"\U00020BB7野家"},
      {"\xEF\xBF\xBD", L"\uFFFD"},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(win32::ToWide(c.utf8), c.utf16);
    EXPECT_EQ(win32::FromWide(c.utf16), c.utf8);
    EXPECT_EQ(win32::ValidUtf8(c.utf8), c.utf8);
  }
}

TEST(WideTextWin32Test, EveryByteThatIsNoCharacterBecomesOneReplacement) {
  const Conversion cases[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},
      // Shift-JIS bytes of "データ": the lead bytes are stray, some trail bytes are ASCII.
      {"\x83\x66\x81\x5B\x83\x5E", L"\uFFFDf\uFFFD[\uFFFD^"},
      // A character cut off at the end, and one cut off before ASCII.
      {"\xE3\x83", L"\uFFFD\uFFFD"},
      {"\xE3\x83x", L"\uFFFD\uFFFDx"},
      // Over-long forms, a surrogate, a value past U+10FFFF.
      {"\xC0\xAF", L"\uFFFD\uFFFD"},
      {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
      // A stray continuation byte between characters.
      {"\xE3\x83\x87\x80\xE3\x82\xBF", L"デ\uFFFDタ"},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(win32::ToWide(c.utf8), c.utf16);
    EXPECT_EQ(win32::ValidUtf8(c.utf8), win32::FromWide(c.utf16));
    EXPECT_EQ(ToDisplay(c.utf8), win32::FromWide(c.utf16));
  }
}

TEST(WideTextWin32Test, SurrogatesWithoutTheirPartnerBecomeReplacements) {
  const struct {
    std::wstring utf16;
    std::string utf8;
  } cases[] = {
      {std::wstring(1, wchar_t(0xD842)), "\xEF\xBF\xBD"},
      {std::wstring(1, wchar_t(0xDFB7)) + L"x", "\xEF\xBF\xBDx"},
      {std::wstring{wchar_t(0xD842), wchar_t(0xD842), wchar_t(0xDFB7)},
       "\xEF\xBF\xBD\xF0\xA0\xAE\xB7"},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::FromWide(c.utf16), c.utf8);
}

TEST(LocalTextWin32Test, TypedTextIsTheProgramsOwnBytes) {
  for (const std::string text : {"", "0123456789abcdef0123456789ABCDEF", "データ.bin"})
    EXPECT_EQ(FromDisplay(text), text);
}

TEST(LocalTextWin32Test, ReportLinesShowControlCharactersAsReplacements) {
  const struct {
    std::string bytes;
    std::string line;
  } cases[] = {
      {"name\nwith line feed", "name\xEF\xBF\xBDwith line feed"},
      {"tab\there", "tab\xEF\xBF\xBDhere"},
      {"del\x7F", "del\xEF\xBF\xBD"},
      // U+0085 (NEL) and U+009F, the C1 controls, written in UTF-8.
      {"c1\xC2\x85\xC2\x9F", "c1\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xFF\xE3\x83\x87", "\xEF\xBF\xBD\xE3\x83\x87"},
      // A paragraph separator and a right-to-left override.
      {"a\xE2\x80\xA9"
       "b\xE2\x80\xAE"
       "exe.txt",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "exe.txt"},
      {"バージョン 1.0 (日本語)", "バージョン 1.0 (日本語)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ForReportLine(c.bytes, "UTF-8"), c.line);
  }
}

}  // namespace
