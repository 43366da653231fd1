// The text helpers every layer shares: ASCII letter case, hexadecimal text, and UTF-8 to UTF-16
// and back, both the reading that replaces malformed input (shown text) and the one that refuses
// it (names).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "text/AsciiCase.h"
#include "text/Hex.h"
#include "text/Utf16.h"

namespace {

TEST(AsciiCaseTest, OnlyAsciiLettersFold) {
  EXPECT_EQ(text::LowerAscii(std::string_view("MD5SUMS.Txt @[`{")), "md5sums.txt @[`{");
  // Bytes beyond ASCII are parts of characters: "Äデ" in UTF-8 stays as it is.
  EXPECT_EQ(text::LowerAscii(std::string_view("\xC3\x84\xE3\x83\x87")), "\xC3\x84\xE3\x83\x87");
  EXPECT_EQ(text::LowerAscii(u'Q'), u'q');
  EXPECT_EQ(text::LowerAscii(char16_t{0xFF21}), char16_t{0xFF21});  // full-width 'A'

  const struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"SHA256SUMS", "sha256sums", true},
      {"a.ISO", "A.iso", true},
      {"", "", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"[", "{", false},
      {"@", "`", false},
      {"\xC3\x84", "\xC3\xA4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(text::EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(text::EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
  }
  EXPECT_TRUE(text::EqualsIgnoringAsciiCase(std::u16string_view(u"StringFileInfo"),
                                            std::u16string_view(u"STRINGFILEINFO")));
  EXPECT_TRUE(text::StartsWithIgnoringAsciiCase("SHA2-256(a)= x", "sha2-256("));
  EXPECT_FALSE(text::StartsWithIgnoringAsciiCase("SHA2", "sha2-256("));
}

// A UTF-8 text and its UTF-16 reading with replacements; `well_formed` when it has none.
struct Utf8Case {
  std::string utf8;
  std::u16string utf16;
  bool well_formed;
};

TEST(HexTest, DigitsAreReadInEitherCaseAndWrittenWithLeadingZeros) {
  const struct {
    char c;
    int value;
  } digits[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'F', 15}, {'f', 15}, {'g', -1},
                {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}};
  for (const auto& d : digits) {
    EXPECT_EQ(text::HexDigitValue(d.c), d.value) << d.c;
    EXPECT_EQ(text::IsHexDigit(d.c), d.value >= 0) << d.c;
  }

  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(text::LowerHex(bytes), "000fa5ff");
  EXPECT_EQ(text::LowerHex({}), "");
  // A version resource's translation key: language and code page, four digits each.
  EXPECT_EQ(text::UpperHex(0x409, 4) + text::UpperHex(0x4B0, 4), "040904B0");
  EXPECT_EQ(text::UpperHex(0, 4), "0000");
  EXPECT_EQ(text::UpperHex(0xFFFF, 4), "FFFF");
}

TEST(Utf16Test, Utf8IsReadWithOneReplacementForEachMalformedByteOrRefused) {
  const Utf8Case cases[] = {
      {"", u"", true},
      {"C:\\データ\\比較用.md5", u"C:\\データ\\比較用.md5", true},
      {"caf\xC3\xA9", u"caf\u00E9", true},
      // Beyond the first plane: a surrogate pair in UTF-16.
      {"\xF0\xA0\xAE\xB7\xE9\x87\x8E", u"\U00020BB7野", true},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
      {"\xEF\xBF\xBD", u"\uFFFD", true},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
      {"a\xFF"
       "b",
       u"a\uFFFDb", false},
      // Shift_JIS bytes of "データ": the lead bytes are stray, some trail bytes are ASCII.
      {"\x83\x66\x81\x5B\x83\x5E", u"\uFFFDf\uFFFD[\uFFFD^", false},
      // Cut off at the end, and before ASCII.
      {"\xE3\x83", u"\uFFFD\uFFFD", false},
      {"\xE3\x83x", u"\uFFFD\uFFFDx", false},
      // Over-long forms, a surrogate's code, a value past U+10FFFF.
      {"\xC0\xAF", u"\uFFFD\uFFFD", false},
      {"\xC1\xBF", u"\uFFFD\uFFFD", false},
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
      // A stray continuation byte between characters.
      {"\xE3\x83\x87\x80\xE3\x82\xBF", u"デ\uFFFDタ", false},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(text::ToUtf16<char16_t>(c.utf8), c.utf16);
    const std::wstring wide(c.utf16.begin(), c.utf16.end());
    EXPECT_EQ(text::ToUtf16<wchar_t>(c.utf8), wide);
    EXPECT_EQ(text::ToUtf16Strict<char16_t>(c.utf8),
              c.well_formed ? std::optional(c.utf16) : std::nullopt);
    EXPECT_EQ(text::ToUtf16Strict<wchar_t>(c.utf8),
              c.well_formed ? std::optional(wide) : std::nullopt);
    // Made valid, the bytes read as the replacements say; well-formed text is kept as it is.
    EXPECT_EQ(text::ValidUtf8(c.utf8), text::ToUtf8(c.utf16));
    if (c.well_formed) {
      EXPECT_EQ(text::ToUtf8(c.utf16), c.utf8);
      EXPECT_EQ(text::ToUtf8Strict(c.utf16), c.utf8);
      EXPECT_EQ(text::ToUtf8Strict(std::wstring_view(wide)), c.utf8);
    }
  }
}

TEST(Utf16Test, SurrogatesWithoutTheirPartnerAreReplacedOrRefused) {
  const struct {
    std::u16string utf16;
    std::string utf8;
  } cases[] = {
      {std::u16string(1, char16_t{0xD842}), "\xEF\xBF\xBD"},
      {std::u16string(1, char16_t{0xDFB7}) + u"x", "\xEF\xBF\xBDx"},
      {u"a" + std::u16string(1, char16_t{0xD842}), "a\xEF\xBF\xBD"},
      {std::u16string{char16_t{0xD842}, char16_t{0xD842}, char16_t{0xDFB7}},
       "\xEF\xBF\xBD\xF0\xA0\xAE\xB7"},
      {std::u16string{char16_t{0xDFB7}, char16_t{0xD842}}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    const std::wstring wide(c.utf16.begin(), c.utf16.end());
    EXPECT_EQ(text::ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(text::ToUtf8(std::wstring_view(wide)), c.utf8);
    EXPECT_EQ(text::ToUtf8Strict(c.utf16), std::nullopt);
    EXPECT_EQ(text::ToUtf8Strict(std::wstring_view(wide)), std::nullopt);
  }
}

}  // namespace
