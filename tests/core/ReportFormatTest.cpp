// How sizes, times and the developers' header checksum appear in the report.

#include "analysis/ReportFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "TempDir.h"

namespace {

using analysis::FormatReportTime;
using analysis::GroupDigits;
using analysis::HeaderChecksum;

// Checks the pieces of report text against exact strings, and the header checksum against values
// worked out from its formula. The checksum test writes small files into a temporary folder,
// because HeaderChecksum takes a path and returns an optional. The digest-line test also feeds
// each built line back to the function that recognises such lines.
TEST(ReportFormatTest, GroupsDigitsInThreesWithTheGivenSeparator) {
  // The separator is a string because it may take several bytes. The last expected text is split
  // into pieces since a hex escape swallows the hex digits that follow it, here 234 and 567.
  const struct {
    std::int64_t size;
    const char* separator;
    const char* expected;
  } cases[] = {
      {1, ",", "1"},
      {999, ",", "999"},
      {1000, ",", "1,000"},
      {3145728, ",", "3,145,728"},
      {1234567890123, ",", "1,234,567,890,123"},  // more than ten digits print in full
      {INT64_MAX, ",", "9,223,372,036,854,775,807"},
      {1234567, ".", "1.234.567"},
      {1234567, "\xe2\x80\xaf",
       "1\xe2\x80\xaf"
       "234\xe2\x80\xaf"
       "567"},  // narrow no-break space
  };
  for (const auto& c : cases) EXPECT_EQ(GroupDigits(c.size, c.separator), c.expected) << c.size;
}

TEST(ReportFormatTest, TimeHasFourDigitYearUnpaddedHourAndEverySecond) {
  std::tm time{};
  time.tm_year = 2007 - 1900;
  // Months count from 0, so 2 prints as 03.
  time.tm_mon = 2;
  time.tm_mday = 5;
  time.tm_hour = 9;
  time.tm_min = 4;
  time.tm_sec = 9;  // odd seconds are shown as they are
  EXPECT_EQ(FormatReportTime(time), "2007/03/05 9:04:09");
  time.tm_year = 70;
  time.tm_mon = 0;
  time.tm_mday = 1;
  time.tm_hour = 23;
  time.tm_min = 0;
  time.tm_sec = 0;
  EXPECT_EQ(FormatReportTime(time), "1970/01/01 23:00:00");
}

TEST(ReportFormatTest, HeaderChecksumSumsAndXorsTheFirst512BytesWithZeroPadding) {
  TempDir dir;
  // Three bytes: the rest of the 512-byte header counts as zero.
  const std::string shortFile = dir.Write("short", std::string("\x01\x02\xff", 3));
  // The byte sum is multiplied by 256 and the XOR added: 258 * 256 + 252 = 66300.
  EXPECT_EQ(HeaderChecksum(shortFile), (1u + 2u + 255u) * 256u + (1u ^ 2u ^ 255u));

  // Only the first 512 bytes count: 512 bytes of 0xff, then more that must be ignored.
  const std::string longFile = dir.Write("long", std::string(512, '\xff') + "tail");
  // An even number of equal bytes XORs to 0, so only the sum remains.
  EXPECT_EQ(HeaderChecksum(longFile), 512u * 255u * 256u + 0u);

  // An empty file has a checksum, 0, whereas a missing one has no value.
  EXPECT_EQ(HeaderChecksum(dir.Write("empty", "")), 0u);
  EXPECT_FALSE(HeaderChecksum(dir.File("missing")).has_value());
  EXPECT_FALSE(HeaderChecksum(BytesOf(dir.path())).has_value()) << "a folder has no header";
}

TEST(ReportFormatTest, ADigestBesideMd5HasALineOfItsOwn) {
  // The same 64 digits serve for all three kinds, so the line takes the digest as given, whatever
  // its length.
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  struct Case {
    digest::HashKind kind;
    const char* line;
  };
  for (const Case& c : {Case{digest::HashKind::kSha1, "・ハッシュ値(SHA-1)："},
                        Case{digest::HashKind::kSha256, "・ハッシュ値(SHA-256)："},
                        Case{digest::HashKind::kSha512, "・ハッシュ値(SHA-512)："}}) {
    const std::string line = analysis::ExtraDigestLine(c.kind, digest);
    EXPECT_EQ(line, c.line + digest);
    EXPECT_TRUE(analysis::IsExtraDigestLine(line));
  }
  struct Other {
    const char* line;
  };
  // Near misses: MD5 lines, a comparison result, and a SHA-256 label without its leading dot.
  for (const Other& o :
       {Other{"・ハッシュ値(MD5)：0123456789abcdef0123456789abcdef"},
        Other{"・ハッシュ値(MD5)：計算中..."}, Other{"・比較結果：ハッシュ値が一致しました！"},
        Other{"ハッシュ値(SHA-256)：x"}, Other{""}}) {
    SCOPED_TRACE(o.line);
    EXPECT_FALSE(analysis::IsExtraDigestLine(o.line));
  }
}

}  // namespace
