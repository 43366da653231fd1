/*
 * Tells a digest's kind from its text, by length first and then by its characters, and turns kinds
 * and raw bytes into text.
 */
#include "digest/HashKind.h"

#include <algorithm>

namespace digest {

std::optional<HashKind> HashKindOfDigest(std::string_view text) {
  const std::optional<HashKind> kind = HashKindOfDigits(text.size());
  // An empty text already fails on its count, so all_of, true for an empty range, cannot let it
  // pass.
  if (!kind || !std::all_of(text.begin(), text.end(), IsHexDigit)) return std::nullopt;
  return kind;
}

std::string_view HashName(HashKind kind) {
  switch (kind) {
    case HashKind::kMd5:
      return "MD5";
    case HashKind::kSha1:
      return "SHA-1";
    case HashKind::kSha256:
      return "SHA-256";
    case HashKind::kSha512:
      return "SHA-512";
  }
  return {};
}

std::string HexText(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // 0xAF gives 'a' (10), then 'f' (15).
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace digest
