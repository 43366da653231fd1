// The rule for outside text in a report line: controls, line separators and bidirectional
// controls show as U+FFFD, malformed UTF-8 byte by byte as well, and every other character as it
// is.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/ReportText.h"
#include "text/Utf16.h"

namespace {

constexpr std::string_view kR = "\xEF\xBF\xBD";  // U+FFFD

std::string Replacements(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += kR;
  return out;
}

// `code` written as UTF-8 (a valid scalar value).
std::string Utf8Of(char32_t code) {
  return text::ToUtf8(std::u16string(
      code < 0x10000 ? std::u16string{static_cast<char16_t>(code)}
                     : std::u16string{static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)),
                                      static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF))}));
}

TEST(ReportTextTest, ControlsSeparatorsAndBidiControlsShowAsReplacements) {
  const struct {
    const char* what;
    std::string_view in;
    std::string out;
  } cases[] = {
      {"plain", "MD5SUMS", "MD5SUMS"},
      {"Japanese", "署名の鍵", "署名の鍵"},
      {"empty", "", ""},
      {"line feed in a user ID", "Evil Mirror\n\xE3\x83\xBB署名の鍵：0123",
       "Evil Mirror" + std::string(kR) + "\xE3\x83\xBB署名の鍵：0123"},
      {"CR LF", "a\r\nb", "a" + Replacements(2) + "b"},
      {"NUL, TAB, ESC, DEL", std::string_view("\0\t\x1B\x7F", 4), Replacements(4)},
      {"C1 next line and CSI", "a\xC2\x85z\xC2\x9B", "a" + std::string(kR) + "z" + std::string(kR)},
      {"line and paragraph separators", "a\xE2\x80\xA8z\xE2\x80\xA9",
       "a" + std::string(kR) + "z" + std::string(kR)},
      {"right-to-left override", "evil\xE2\x80\xAEosi.exe", "evil" + std::string(kR) + "osi.exe"},
      {"embeddings, marks, isolates",
       "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\x8E\xE2\x80\x8F"
       "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9\xD8\x9C",
       Replacements(11)},
      // Their neighbours are ordinary characters.
      {"neighbours kept",
       "\xC2\xA0\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B",
       "\xC2\xA0\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B"},
      {"a character beyond the BMP", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // Malformed input: each byte that is no part of a well-formed character is one U+FFFD, so
      // that an over-long line feed or line separator never comes out as one.
      {"over-long line feed", "a\xC0\x8Az", "a" + Replacements(2) + "z"},
      {"over-long line separator", "\xF0\x82\x80\xA8", Replacements(4)},
      {"stray continuation byte", "\x80x", std::string(kR) + "x"},
      {"cut off at the end", "ab\xE2\x80", "ab" + Replacements(2)},
      {"cut off before a line feed", "\xE2\x80\n", Replacements(3)},
      {"surrogate's code", "\xED\xA0\x80", Replacements(3)},
      {"beyond U+10FFFF and never a lead byte", "\xF5\x80\x80\x80\xFF", Replacements(5)},
      {"Shift_JIS bytes that are no UTF-8", "\x83\x5C", std::string(kR) + "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text::ForReportLine(c.in), c.out);
  }
}

TEST(ReportTextTest, EveryOtherCharacterIsKeptAsItIs) {
  // Over every scalar value: a character comes out as itself or as one U+FFFD, and as U+FFFD
  // exactly for those that can break or reorder a line.
  int replaced = 0;
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    const std::string in = Utf8Of(code);
    const std::string out = text::ForReportLine(in);
    const bool breaks = text::BreaksReportLine(code);
    if (out != (breaks ? std::string(kR) : in)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned long>(code);
      break;
    }
    replaced += breaks ? 1 : 0;
  }
  // C0 (32), DEL and C1 (33), the two separators and the twelve bidirectional controls.
  EXPECT_EQ(replaced, 32 + 33 + 2 + 12);
}

}  // namespace
