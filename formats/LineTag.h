#pragma once
// The tag that opens a tagged checksum line and names its hash, in the two spellings in use:
//   MD5 (<name>) = <digest>       BSD's md5, sha1, sha256 and sha512, coreutils' --tag;
//   SHA2-256(<name>)= <digest>    OpenSSL's dgst (SHA1, SHA256, SHA512, SHA2-256, SHA2-512).
// The first spelling is read with MD5, SHA1, SHA256 and SHA512, the second with the SHA tags only
// ("MD5(" was never a checksum line here). Letter case is ignored.

#include <cstddef>
#include <optional>
#include <string_view>

#include "formats/HashKind.h"

namespace formats {

struct LineTag {
  HashKind kind;          // the hash the tag names; its digest has DigestDigits(kind) digits
  std::size_t head;       // bytes of the tag with its " (" or "(": the name begins there
  std::string_view tail;  // what stands between the name and the digest: ") = " or ")= "
};

// The tag that `line` begins with, or none.
std::optional<LineTag> ReadLineTag(std::string_view line);

}  // namespace formats
