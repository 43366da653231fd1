#pragma once
// The first line of a checksum file and the expected digest (MD5, SHA-1, SHA-256 or SHA-512) that
// it gives, read from a stream or from bytes in memory.

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "text/LeadBytes.h"

namespace formats {

// The digest of a checksum file's first line. The leading run is the longest run of hexadecimal
// digits at the start; the trailing run the longest at the end, where a double-byte character (a
// lead byte and the byte after it) counts as one character and never as a digit. Taken, in this
// order: a leading run of exactly 32 digits (MD5); a trailing one of 32; a leading run of 40, 64
// or 128 digits (SHA-1, SHA-256, SHA-512); a trailing one of those lengths, unless the line is
// tagged for another hash (its tag, as ReadLineTag reads it, names a hash of another length).
// Returns the digits in the letter case of the line, or empty.
std::string ExtractDigest(std::string_view line, const text::LeadByteSet& lead_bytes);

// How much of a first line is kept. A checksum line holds a digest and a file name, so a first
// line this long is no checksum line; reading stops here so that a large file dropped by mistake
// costs neither memory nor time.
inline constexpr std::size_t kFirstLineLimit = 1024 * 1024;

// The first line of a file: its bytes up to the first CR, LF or NUL, or to the end of the file.
struct FirstLine {
  std::string text;  // the line, or its first `limit` bytes when it is longer
  bool cut = false;  // the line goes on beyond `text`
};

// Reads the first line from `file`'s current position, in chunks, stopping at the chunk that
// holds the line's end and taking at most `limit` + 1 bytes from the stream. None on a read
// error.
std::optional<FirstLine> ReadFirstLine(std::FILE* file, std::size_t limit = kFirstLineLimit);

// The first line of bytes in memory, as ReadFirstLine reads it from a stream that holds them;
// cut where they end within it and are not `whole` (the file goes on).
FirstLine FirstLineOf(std::string_view bytes, bool whole, std::size_t limit = kFirstLineLimit);

// The digest that a first line gives (see ExtractDigest). Of a cut line only the head is known,
// so only a digest at its start can be told (a leading run of 32, 40, 64 or 128 digits that ends
// inside the head); one at the end of such a line is not looked for.
std::string ExpectedDigest(const FirstLine& line, const text::LeadByteSet& lead_bytes);

}  // namespace formats
