#include "digest/HashKind.h"

#include <algorithm>

#include "text/Hex.h"

namespace digest {

std::optional<HashKind> HashKindOfDigest(std::string_view text) {
  const std::optional<HashKind> kind = HashKindOfDigits(text.size());
  if (!kind || !std::all_of(text.begin(), text.end(), text::IsHexDigit)) return std::nullopt;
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

}  // namespace digest
