#pragma once
// SHA-1, SHA-256 and SHA-512 come from the system's cryptographic library, which uses the
// processor's SHA instructions where it has them. This is the one place the program meets it:
// each system has one file that implements what is declared here (OpenSSL's libcrypto on Linux).

#include <cstddef>
#include <memory>
#include <vector>

#include "digest/HashKind.h"

namespace digest {

// One running SHA digest, fed in pieces.
class ShaHasher {
 public:
  virtual ~ShaHasher() = default;

  // Absorbs `size` bytes at `data`.
  virtual void Update(const unsigned char* data, std::size_t size) = 0;

  // Ends the input and returns the digest: 20, 32 or 64 bytes. Empty when the library failed.
  // The hasher takes no more input afterwards.
  virtual std::vector<unsigned char> Finish() = 0;
};

// A new hasher of `kind` (kSha1, kSha256 or kSha512). Null for kMd5, which is the program's own
// engine (Md5.h), and when the library cannot provide the hash.
std::unique_ptr<ShaHasher> MakeShaHasher(HashKind kind);

}  // namespace digest
