#pragma once
// The hashes the program checks files with, and how a digest text tells which one it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/HashKind.h"

namespace digest {

// The kinds and their digests' lengths are the checksum lists' words too, and so stand below
// in formats/; here they are the digest's own.
using formats::DigestDigits;
using formats::HashKind;
using formats::HashKindOfDigits;

// Which hash a digest text is, told by its count of hexadecimal digits: 32 MD5, 40 SHA-1,
// 64 SHA-256, 128 SHA-512, the letters in either case. None for any other text: another count,
// or any byte that is no hexadecimal digit (a space, a sign, a full-width digit).
std::optional<HashKind> HashKindOfDigest(std::string_view text);

// The hash's name as the report writes it: "MD5", "SHA-1", "SHA-256", "SHA-512".
std::string_view HashName(HashKind kind);

}  // namespace digest
