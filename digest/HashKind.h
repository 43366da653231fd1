#pragma once
// The hashes the program checks files with, and how a digest text tells which one it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace digest {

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

// Which hash a digest text is, told by its count of hexadecimal digits: 32 MD5, 40 SHA-1,
// 64 SHA-256, 128 SHA-512, the letters in either case. None for any other text: another count,
// or any byte that is no hexadecimal digit (a space, a sign, a full-width digit).
std::optional<HashKind> HashKindOfDigest(std::string_view text);

// The hash's name as the report writes it: "MD5", "SHA-1", "SHA-256", "SHA-512".
std::string_view HashName(HashKind kind);

}  // namespace digest
