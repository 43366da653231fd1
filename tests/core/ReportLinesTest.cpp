// The report's lines about the analysed file: the developers' checksum, the size, the last-write
// time, the MD5 line and the head of the report in its order.

#include "analysis/ReportLines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "CalendarTime.h"

namespace {

using analysis::ChecksumLine;
using analysis::FileFacts;
using analysis::FileReportLines;
using analysis::LastWriteLine;
using analysis::Md5Line;
using analysis::ReportedSize;
using analysis::SizeLine;
using analysis::VersionTexts;

TEST(ReportLinesTest, ChecksumIsUpperCaseHexWithoutLeadingZerosOrUnknown) {
  const struct {
    std::optional<std::uint32_t> checksum;
    const char* line;
  } cases[] = {
      {std::nullopt, "・チェックサム：不明"},
      {0u, "・チェックサム：0x0"},  // an empty file
      {0xABu, "・チェックサム：0xAB"},
      {0x1FE00FFu, "・チェックサム：0x1FE00FF"},  // 512 bytes of 0xFF and one odd byte: the largest
      {UINT32_MAX, "・チェックサム：0xFFFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChecksumLine(c.checksum), c.line);
}

TEST(ReportLinesTest, SizeIsTheEntrysOrUnknownBelowZero) {
  const struct {
    std::optional<platform::FileStatus> status;
    std::int64_t size;
  } cases[] = {
      {std::nullopt, -1},
      {platform::FileStatus{-1, 0}, -1},
      {platform::FileStatus{INT64_MIN, 0}, -1},
      {platform::FileStatus{0, 0}, 0},
      {platform::FileStatus{1, 0}, 1},
      {platform::FileStatus{INT64_MAX, 0}, INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(ReportedSize(c.status), c.size);
}

TEST(ReportLinesTest, SizeLineGroupsEveryDigitAndNamesZeroAndUnknownSizes) {
  const struct {
    std::int64_t size;
    const char* separator;
    const char* line;
  } cases[] = {
      {-1, ",", "・サイズ：不明"},
      {INT64_MIN, ",", "・サイズ：不明"},
      {0, ",", "・サイズ：0 byte"},
      {0, ".", "・サイズ：0 byte"},
      {1, ",", "・サイズ：1 byte"},
      {999, ",", "・サイズ：999 byte"},
      {1000, ",", "・サイズ：1,000 byte"},
      {1048576, ".", "・サイズ：1.048.576 byte"},
      {std::int64_t{1} << 32, ",", "・サイズ：4,294,967,296 byte"},  // past 32 bits
      {INT64_MAX, ",", "・サイズ：9,223,372,036,854,775,807 byte"},
      {1234567, "", "・サイズ：1234567 byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeLine(c.size, c.separator), c.line) << c.size;
}

TEST(ReportLinesTest, LastWriteTimeAtTheEdgesOfTheCalendars) {
  const struct {
    std::optional<std::tm> time;
    const char* line;
  } cases[] = {
      {std::nullopt, "・更新日付：不明"},
      {CalendarTime(1601, 1, 1, 0, 0, 0),
       "・更新日付：1601/01/01 0:00:00"},  // Windows' first instant
      {CalendarTime(1970, 1, 1, 0, 0, 0), "・更新日付：1970/01/01 0:00:00"},
      {CalendarTime(1980, 1, 1, 0, 0, 0), "・更新日付：1980/01/01 0:00:00"},  // the DOS epoch
      {CalendarTime(2038, 1, 19, 3, 14, 8),
       "・更新日付：2038/01/19 3:14:08"},  // past 32-bit time_t
      {CalendarTime(2024, 2, 29, 12, 5, 9), "・更新日付：2024/02/29 12:05:09"},
      {CalendarTime(9999, 12, 31, 23, 59, 59), "・更新日付：9999/12/31 23:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(LastWriteLine(c.time), c.line);
}

TEST(ReportLinesTest, Md5LineHoldsTheDigestTheComputingWordOrNothing) {
  EXPECT_EQ(Md5Line("900150983cd24fb0d6963f7d28e17f72"),
            "・ハッシュ値(MD5)：900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Line(analysis::kComputing), "・ハッシュ値(MD5)：計算中...");
  EXPECT_EQ(Md5Line(""), "・ハッシュ値(MD5)：");
}

TEST(ReportLinesTest, HeadOfTheReportInItsOrder) {
  FileFacts plain;
  plain.system = "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)";
  plain.name = "setup.exe";
  plain.size = 3;
  plain.last_write = CalendarTime(2007, 3, 5, 9, 4, 8);
  plain.separator = ",";

  FileFacts versioned = plain;
  versioned.developer_marker = true;
  versioned.header_checksum = 0x1FE00FFu;
  versioned.versions = VersionTexts{"1.2.3", "1.2.3.4"};
  versioned.size = 3145728;

  FileFacts unknown;
  unknown.developer_marker = true;  // marker there, the file unreadable
  unknown.system = "Unknown OS";
  unknown.name = "x";

  FileFacts empty_versions = plain;  // a version resource with no texts still has two lines
  empty_versions.versions = VersionTexts{};

  const struct {
    const char* name;
    FileFacts facts;
    std::vector<std::string> lines;
  } cases[] = {
      {"no marker, no version",
       plain,
       {"・使用OS：Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)",
        "・ファイル名：setup.exe", "・バージョン情報無し", "・サイズ：3 byte",
        "・更新日付：2007/03/05 9:04:08"}},
      {"marker and versions",
       versioned,
       {"・チェックサム：0x1FE00FF",
        "・使用OS：Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)",
        "・ファイル名：setup.exe", "・製品バージョン：1.2.3", "・ファイルバージョン：1.2.3.4",
        "・サイズ：3,145,728 byte", "・更新日付：2007/03/05 9:04:08"}},
      {"nothing known",
       unknown,
       {"・チェックサム：不明", "・使用OS：Unknown OS", "・ファイル名：x", "・バージョン情報無し",
        "・サイズ：不明", "・更新日付：不明"}},
      {"empty version texts",
       empty_versions,
       {"・使用OS：Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)",
        "・ファイル名：setup.exe", "・製品バージョン：", "・ファイルバージョン：",
        "・サイズ：3 byte", "・更新日付：2007/03/05 9:04:08"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FileReportLines(c.facts), c.lines) << c.name;
}

}  // namespace
