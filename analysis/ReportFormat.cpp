#include "analysis/ReportFormat.h"

#include <array>
#include <cstdio>

#include "platform/FileSystem.h"
#include "platform/Locale.h"

namespace analysis {

std::string GroupDigits(std::int64_t size, std::string_view separator) {
  const bool negative = size < 0;
  // Work on the magnitude as unsigned, so that the smallest 64-bit value has one too.
  std::uint64_t magnitude =
      negative ? ~static_cast<std::uint64_t>(size) + 1 : static_cast<std::uint64_t>(size);
  std::string digits = std::to_string(magnitude);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.append(separator);
    grouped.push_back(digits[i]);
  }
  return negative ? "-" + grouped : grouped;
}

std::string LocaleThousandsSeparator() {
  return platform::ThousandsSeparator();
}

std::string FormatReportTime(const std::tm& time) {
  std::array<char, 64> text{};
  const int length =
      std::snprintf(text.data(), text.size(), "%04d/%02d/%02d %d:%02d:%02d", time.tm_year + 1900,
                    time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  if (length < 0) return {};
  return std::string(text.data(), std::min(static_cast<std::size_t>(length), text.size() - 1));
}

std::optional<std::uint32_t> HeaderChecksum(const std::string& path) {
  // Through the platform, so that the name reaches the system as it is on every system; only a
  // regular file is opened (a FIFO would block).
  const platform::FileHandle file = platform::OpenRegularFile(path);
  if (!file) return std::nullopt;
  std::array<unsigned char, 512> header{};  // what a short file does not fill stays zero
  // A short read leaves the rest of the header at zero, which is what it counts as.
  [[maybe_unused]] const std::size_t read = std::fread(header.data(), 1, header.size(), file.get());
  std::uint32_t sum = 0;
  std::uint32_t xored = 0;
  for (unsigned char byte : header) {
    sum += byte;
    xored ^= byte;
  }
  return sum * 256 + xored;
}

namespace {
constexpr std::string_view kDigestLineHead = "・ハッシュ値(";
constexpr std::string_view kDigestLineColon = ")：";
}  // namespace

std::string ExtraDigestLine(digest::HashKind kind, std::string_view digest_text) {
  std::string line(kDigestLineHead);
  line += digest::HashName(kind);
  line += kDigestLineColon;
  line += digest_text;
  return line;
}

bool IsExtraDigestLine(std::string_view line) {
  return line.substr(0, kDigestLineHead.size()) == kDigestLineHead &&
         line.substr(kDigestLineHead.size(), 4) == "SHA-";
}

}  // namespace analysis
