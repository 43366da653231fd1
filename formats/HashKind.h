#pragma once
// The hashes whose digests checksum lists hold, and how long each digest is: the tags of tagged
// lines name them, and a plain line's digest is told by its length.

#include <cstddef>
#include <optional>

namespace formats {

enum class HashKind { kMd5, kSha1, kSha256, kSha512 };

// Hexadecimal digits in a digest of this kind: 32, 40, 64 or 128.
constexpr std::size_t DigestDigits(HashKind kind) {
  switch (kind) {
    case HashKind::kMd5:
      return 32;
    case HashKind::kSha1:
      return 40;
    case HashKind::kSha256:
      return 64;
    case HashKind::kSha512:
      return 128;
  }
  return 0;
}

// The kind whose digests have `digits` hexadecimal digits; none for any other count.
constexpr std::optional<HashKind> HashKindOfDigits(std::size_t digits) {
  switch (digits) {
    case 32:
      return HashKind::kMd5;
    case 40:
      return HashKind::kSha1;
    case 64:
      return HashKind::kSha256;
    case 128:
      return HashKind::kSha512;
    default:
      return std::nullopt;
  }
}

}  // namespace formats
