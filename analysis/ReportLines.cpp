#include "analysis/ReportLines.h"

#include <cstdio>

#include "analysis/ReportFormat.h"

namespace analysis {

std::string ChecksumLine(std::optional<std::uint32_t> header_checksum) {
  if (!header_checksum) return "・チェックサム：不明";
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(*header_checksum));
  return std::string("・チェックサム：0x") + hex;
}

std::int64_t ReportedSize(const std::optional<platform::FileStatus>& status) {
  return status && status->size >= 0 ? status->size : -1;
}

std::string SizeLine(std::int64_t size, std::string_view separator) {
  if (size < 0) return "・サイズ：不明";
  if (size == 0) return "・サイズ：0 byte";
  return "・サイズ：" + GroupDigits(size, separator) + " byte";
}

std::string LastWriteLine(const std::optional<std::tm>& local_time) {
  if (!local_time) return "・更新日付：不明";
  return "・更新日付：" + FormatReportTime(*local_time);
}

std::string Md5Line(std::string_view digest_text) {
  std::string line = "・ハッシュ値(MD5)：";
  line += digest_text;
  return line;
}

std::vector<std::string> FileReportLines(const FileFacts& facts) {
  std::vector<std::string> lines;
  if (facts.developer_marker) lines.push_back(ChecksumLine(facts.header_checksum));
  lines.push_back("・使用OS：" + facts.system);
  lines.push_back("・ファイル名：" + facts.name);
  if (facts.versions) {
    lines.push_back("・製品バージョン：" + facts.versions->product);
    lines.push_back("・ファイルバージョン：" + facts.versions->file);
  } else {
    lines.push_back("・バージョン情報無し");
  }
  lines.push_back(SizeLine(facts.size, facts.separator));
  lines.push_back(LastWriteLine(facts.last_write));
  return lines;
}

}  // namespace analysis
