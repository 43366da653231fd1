#include "formats/FirstLine.h"

#include <algorithm>
#include <array>

#include "formats/HashKind.h"
#include "formats/LineTag.h"
#include "text/Hex.h"

namespace formats {
namespace {

using text::IsHexDigit;

constexpr std::size_t kMd5Length = 32;

// Whether a run of this many digits is a digest of a SHA kind (40, 64 or 128 digits).
bool IsShaLength(std::size_t digits) {
  const auto kind = HashKindOfDigits(digits);
  return kind && *kind != HashKind::kMd5;
}

// Whether a digest of `digits` digits at the end of `line` goes against the line's tag: a
// tagged line ("SHA256 (name) = ...") holds a digest of the hash its tag names. A line that
// begins with md5sum's escape mark is read after it.
bool ContradictsTag(std::string_view line, std::size_t digits) {
  if (!line.empty() && line.front() == '\\') line.remove_prefix(1);
  const auto tag = ReadLineTag(line);
  return tag && DigestDigits(tag->kind) != digits;
}

std::size_t LeadingRunLength(std::string_view line) {
  const auto end = std::find_if_not(line.begin(), line.end(), IsHexDigit);
  return static_cast<std::size_t>(end - line.begin());
}

// Where the run of digits that ends `line` begins. The line is walked character by character
// from its start: only so can the second byte of a double-byte character, which may well be an
// ASCII letter, be told from a digit. A lead byte that ends the line without its second byte
// is no digit either.
std::size_t TrailingRunStart(std::string_view line, const text::LeadByteSet& lead_bytes) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < line.size();) {
    if (lead_bytes.Contains(line[i])) {
      i = std::min(i + 2, line.size());
      run_start = i;
    } else if (IsHexDigit(line[i])) {
      ++i;
    } else {
      ++i;
      run_start = i;
    }
  }
  return run_start;
}

}  // namespace

std::string ExtractDigest(std::string_view line, const text::LeadByteSet& lead_bytes) {
  if (line.size() < kMd5Length) return {};
  const std::size_t leading = LeadingRunLength(line);
  const std::size_t trailing_start = TrailingRunStart(line, lead_bytes);
  const std::size_t trailing = line.size() - trailing_start;
  // An MD5 digest is found first, wherever the line holds one, so that every line that gave an
  // MD5 digest before SHA digests were read still gives it.
  if (leading == kMd5Length) return std::string(line.substr(0, leading));
  if (trailing == kMd5Length) return std::string(line.substr(trailing_start));
  if (IsShaLength(leading)) return std::string(line.substr(0, leading));
  if (IsShaLength(trailing) && !ContradictsTag(line, trailing))
    return std::string(line.substr(trailing_start));
  return {};
}

std::optional<FirstLine> ReadFirstLine(std::FILE* file, std::size_t limit) {
  static constexpr std::string_view kLineEnds("\r\n\0", 3);
  FirstLine line;
  std::array<char, 4096> chunk;
  for (;;) {
    // One byte beyond the limit tells a line of exactly `limit` bytes from a longer one.
    const std::size_t wanted = std::min(chunk.size(), limit + 1 - line.text.size());
    const std::size_t got = std::fread(chunk.data(), 1, wanted, file);
    const std::string_view piece(chunk.data(), got);
    const std::size_t line_end = piece.find_first_of(kLineEnds);
    line.text.append(piece.substr(0, line_end));
    if (line.text.size() > limit) {
      line.text.resize(limit);
      line.cut = true;
      return line;
    }
    if (line_end != std::string_view::npos) return line;
    if (got < wanted) {
      if (std::ferror(file)) return std::nullopt;
      return line;  // the file ends within the line
    }
  }
}

FirstLine FirstLineOf(std::string_view bytes, bool whole, std::size_t limit) {
  static constexpr std::string_view kLineEnds("\r\n\0", 3);
  FirstLine line;
  const std::size_t end = bytes.find_first_of(kLineEnds);
  line.text = std::string(bytes.substr(0, end));
  // Bytes that stop within the line before the file does hold only its head.
  line.cut = end == std::string_view::npos && !whole;
  if (line.text.size() > limit) {
    line.text.resize(limit);
    line.cut = true;
  }
  return line;
}

std::string ExpectedDigest(const FirstLine& line, const text::LeadByteSet& lead_bytes) {
  if (!line.cut) return ExtractDigest(line.text, lead_bytes);
  // The leading run is known when it ends inside the head; the end of the line is not.
  const std::size_t leading = LeadingRunLength(line.text);
  if (HashKindOfDigits(leading) && leading < line.text.size()) return line.text.substr(0, leading);
  return {};
}

}  // namespace formats
