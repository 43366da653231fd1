#pragma once
// How the report writes a file's size and last-write time, and the developers' header checksum.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "digest/HashKind.h"

namespace analysis {

// `size` in decimal with `separator` between groups of three digits: 3,145,728.
std::string GroupDigits(std::int64_t size, std::string_view separator);

// The thousands separator of the user's settings (platform::ThousandsSeparator: LC_NUMERIC of the
// running locale on POSIX, the user's region settings on Windows), or "," when they give none,
// as the C and POSIX locales do: a size is always grouped.
std::string LocaleThousandsSeparator();

// A broken-down time as "yyyy/mm/dd h:nn:ss": four-digit year, two-digit month, day, minutes
// and seconds, the hour without a leading zero, with '/' and ':' whatever the locale.
std::string FormatReportTime(const std::tm& time);

// Sum S and exclusive-or X of the first 512 bytes of the file, as S * 256 + X; bytes past the end
// of a shorter file count as zero. Nullopt when the file cannot be opened or is no regular file.
std::optional<std::uint32_t> HeaderChecksum(const std::string& path);

// The report line of a digest computed beside MD5, right after the MD5 line:
// "・ハッシュ値(SHA-256)：" and the digest text (likewise SHA-1, SHA-512). UTF-8.
std::string ExtraDigestLine(digest::HashKind kind, std::string_view digest_text);

// True when `line` is such a line for a SHA hash: it begins with "・ハッシュ値(SHA-".
bool IsExtraDigestLine(std::string_view line);

}  // namespace analysis
