#pragma once
// The report's lines about the file under analysis, from what the looks at it found: the
// developers' checksum line, the system, the file's name, its versions, size and last-write time,
// and the MD5 line. UTF-8: outside bytes (names, version texts, the separator) come already
// decoded for a report line.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace analysis {

// "・チェックサム：0x" and the developers' header checksum in upper-case hexadecimal without
// leading zeros, or "・チェックサム：不明" when the file could not be read.
std::string ChecksumLine(std::optional<std::uint32_t> header_checksum);

// The size the report and the hashing go by: the directory entry's, or -1 when it could not be
// read or reads below zero.
std::int64_t ReportedSize(const std::optional<platform::FileStatus>& status);

// "・サイズ：" and `size` grouped in threes by `separator`, then " byte"; "・サイズ：0 byte" for an
// empty file and "・サイズ：不明" for a size below zero (unknown).
std::string SizeLine(std::int64_t size, std::string_view separator);

// "・更新日付：" and the local last-write time as FormatReportTime writes it, or "・更新日付：不明"
// when there is none.
std::string LastWriteLine(const std::optional<std::tm>& local_time);

// While the MD5 line waits for its digest, it says this in its place.
inline constexpr std::string_view kComputing = "計算中...";

// "・ハッシュ値(MD5)：" and `digest_text`: the digest, kComputing, or nothing when there is none.
std::string Md5Line(std::string_view digest_text);

// A file's product and file version texts, from its version resource.
struct VersionTexts {
  std::string product;
  std::string file;
};

// Everything the report's head says of a file.
struct FileFacts {
  // The developers' marker was found: the head begins with the checksum line.
  bool developer_marker = false;
  std::optional<std::uint32_t> header_checksum;
  std::string system;                    // the running system in words
  std::string name;                      // the file's name
  std::optional<VersionTexts> versions;  // none when the file has no version resource
  std::int64_t size = -1;                // as ReportedSize gives it
  std::optional<std::tm> last_write;     // local time
  std::string separator;                 // of thousands, the user's
};

// The head of the report in its order, the lines before the MD5 line: the checksum line (with
// the developers' marker), the system, the name, the two versions or "・バージョン情報無し", the
// size and the last-write time.
std::vector<std::string> FileReportLines(const FileFacts& facts);

}  // namespace analysis
