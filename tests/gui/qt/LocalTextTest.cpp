// Text in the locale's codeset: decoding outside bytes for display and encoding typed text back,
// with the codeset given, so that every codeset is tried on any machine.

#include <gtest/gtest.h>

#include <string>

#include "components/LocalText.h"
#include "components/qt/ToolkitText.h"

namespace {

// Texts are compared as UTF-8, which GoogleTest prints readably.
std::string Utf8(const char16_t* text) {
  return QString::fromUtf16(text).toStdString();
}

struct RoundTrip {
  const char* codeset;  // as nl_langinfo(CODESET) names it
  std::string bytes;
  const char16_t* text;
};

TEST(LocalTextTest, NamesReadAndWriteInTheirCodeset) {
  const RoundTrip cases[] = {
      {"UTF-8", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.bin", u"データ.bin"},
      {"EUC-JP", "\xA5\xC7\xA1\xBC\xA5\xBF.bin", u"データ.bin"},
      {"SHIFT_JIS", "\x83\x66\x81\x5B\x83\x5E.bin", u"データ.bin"},
      // A second byte that is '\' in ASCII.
      {"SHIFT_JIS", "\x95\x5C\x8E\xA6.bin", u"表示.bin"},
      // Half-width katakana: one byte each.
      {"SHIFT_JIS", "\xC3\xDE\xB0\xC0", u"ﾃﾞｰﾀ"},
      {"EUC-JP", "\x8E\xC3\x8E\xDE", u"ﾃﾞ"},
      // A codeset without Japanese.
      {"ISO-8859-1", "caf\xE9", u"café"},
      // The C locale's ASCII reads as UTF-8.
      {"ANSI_X3.4-1968", "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF", u"データ"},
      {"ANSI_X3.4-1968", "plain.txt", u"plain.txt"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + c.bytes);
    EXPECT_EQ(Utf8(DecodeText(c.bytes, c.codeset)), Utf8(c.text));
    EXPECT_EQ(EncodeText(QString::fromUtf16(c.text), c.codeset), c.bytes);
  }
}

TEST(LocalTextTest, BytesThatAreNoCharacterShowAsReplacementsAndNothingIsDropped) {
  const RoundTrip cases[] = {
      {"UTF-8",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"UTF-8", "\xA5\xC7\xA1\xBC\xA5\xBF", u"\uFFFD\u01E1\uFFFD\uFFFD\uFFFD"},  // EUC-JP bytes
      {"EUC-JP",
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"EUC-JP", "\xA5\xC7\xA5", u"デ\uFFFD"},  // a character cut off at the end
      {"SHIFT_JIS", "a\x83", u"a\uFFFD"},       // a lead byte at the end
      {"SHIFT_JIS", "\x80x\xFF", u"\uFFFDx\uFFFD"},
      // A codeset that the converter does not know reads as UTF-8.
      {"NO-SUCH-CODESET", "\xE3\x83\x87\xFF", u"デ\uFFFD"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + c.bytes);
    EXPECT_EQ(Utf8(DecodeText(c.bytes, c.codeset)), Utf8(c.text));
  }
}

TEST(LocalTextTest, ReportLinesShowControlCharactersAsReplacements) {
  struct Case {
    const char* codeset;
    std::string bytes;
    const char* utf8;
  };
  const Case cases[] = {
      // Shift-JIS bytes in EUC-JP: 0x83 and 0x81 are C1 control characters there.
      {"EUC-JP", "\x83\x66\x81\x5B", "\uFFFDf\uFFFD["},
      {"ISO-8859-1", "\x83\x66", "\uFFFDf"},
      {"UTF-8", "two\nlines\tand\x7F", "two\uFFFDlines\uFFFDand\uFFFD"},
      // A paragraph separator and a right-to-left override, whatever the codeset reads.
      {"UTF-8",
       "a\xE2\x80\xA9"
       "b\xE2\x80\xAE"
       "exe.txt",
       "a\uFFFDb\uFFFDexe.txt"},
      {"ISO-8859-1", "\x0D\x85x", "\uFFFD\uFFFDx"},
      {"EUC-JP", "\xA5\xC7\xA1\xBC\xA5\xBF", "データ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + " " + c.bytes);
    EXPECT_EQ(ForReportLine(c.bytes, c.codeset), c.utf8);
  }
}

TEST(LocalTextTest, CharactersThatTheCodesetLacksAreWrittenAsQuestionMarks) {
  const RoundTrip cases[] = {
      {"EUC-JP", "x?y", u"x€y"},
      {"SHIFT_JIS", "\x83\x66?", u"デé"},
      {"ISO-8859-1", "?.bin", u"デ.bin"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.codeset);
    EXPECT_EQ(EncodeText(QString::fromUtf16(c.text), c.codeset), c.bytes);
  }
}

}  // namespace
