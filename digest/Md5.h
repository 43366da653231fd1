// The MD5 digest engine (RFC 1321): the checksum this program computes and checks.
// No Qt here: the engine is plain C++ so it can be tested and measured on its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Running state of one digest. The fields are public on purpose: the layout is the classic
// one (chaining words, bit count, pending bytes) and tests look inside it.
struct MD5_CTX {
  std::array<std::uint32_t, 4> state;    // chaining words A..D
  std::array<std::uint32_t, 2> count;    // bits absorbed mod 2^64: [0] low word, [1] high word
  std::array<unsigned char, 64> buffer;  // bytes of the incomplete block
};

using Md5Digest = std::array<unsigned char, 16>;

// Starts a new digest: loads the initial chaining words and zeroes the bit count.
void MD5Init(MD5_CTX& context);

// Absorbs `length` bytes at `input`. Whole blocks are compressed straight from the caller's
// memory; only the tail that does not fill a block is kept in `context.buffer`.
void MD5Update(MD5_CTX& context, const unsigned char* input, std::uint32_t length);

// Pads, appends the bit length, writes the 16-byte digest and wipes the whole context.
void MD5Final(Md5Digest& digest, MD5_CTX& context);

// The digest as 32 lower-case hexadecimal characters, two per byte, most significant nibble
// first.
std::string DigestText(const Md5Digest& digest);
