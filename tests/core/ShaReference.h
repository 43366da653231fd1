// Deliberately plain SHA-1, SHA-256 and SHA-512 for the tests to compare the system's library
// against: the textbook forms of FIPS 180-4, one whole message at a time, padding built by
// appending to a copy, schedules and rounds written out as the standard states them. The 32-bit
// constants are computed from the square and cube roots that define them; the
// 64-bit ones of SHA-512 are typed in, and their upper halves are checked against the computed
// 32-bit ones. Slow on purpose, and sharing nothing with the library.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "digest/HashKind.h"
#include "text/Hex.h"

namespace sha_reference {

// Computes the SHA digest of a whole message in a single call. Digest picks Sha1, Sha256 or Sha512
// by kind, and the three take the same path: Padded makes whole blocks, BigEndian loads the first
// sixteen schedule words of a block, the rounds mix a working copy of the state, the copy is added
// back, and BigEndianBytes writes the state out. FirstPrimes feeds the computed SHA-256 constants
// and initial state. Nothing is kept between calls except the table in Sha256Constants, which is
// built on first use.
inline std::vector<unsigned> FirstPrimes(std::size_t count) {
  std::vector<unsigned> primes;
  for (unsigned n = 2; primes.size() < count; ++n) {
    bool prime = true;
    // The list already holds the primes below n, so a number that none of them divides is prime.
    // For n = 2 the list is empty and the flag stays true; 4 falls to 2.
    for (const unsigned p : primes) prime = prime && n % p != 0;
    if (prime) primes.push_back(n);
  }
  return primes;
}

// The first 32 bits of the fractional part of x.
inline std::uint32_t Fraction32(double x) {
  // Scaling by 2^32 moves 32 fraction bits in front of the point and the cast cuts off the rest.
  // The square root of 2 leaves 0.41421356..., which becomes 0x6a09e667. The roots used here are
  // small, so a double keeps far more than 32 correct fraction bits.
  return static_cast<std::uint32_t>((x - std::floor(x)) * 4294967296.0);
}

// SHA-1's round constants: 2^30 times the square roots of 2, 3, 5 and 10.
inline std::uint32_t Sha1Constant(unsigned n) {
  // n must stay below 16, where the product reaches 2^32 and no longer fits the result. For n = 2
  // it gives 0x5a827999; the largest one used, 10, gives 0xca62c1d6.
  return static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)) * 1073741824.0);
}

inline const std::array<std::uint32_t, 64>& Sha256Constants() {
  static const std::array<std::uint32_t, 64> k = [] {
    std::array<std::uint32_t, 64> table{};
    const auto primes = FirstPrimes(64);
    for (std::size_t i = 0; i < 64; ++i) table[i] = Fraction32(std::cbrt(primes[i]));
    return table;
  }();
  return k;
}

// Returned by value, because Sha256 uses the array as its running state and changes it with each
// block.
inline std::array<std::uint32_t, 8> Sha256Initial() {
  std::array<std::uint32_t, 8> h{};
  const auto primes = FirstPrimes(8);
  for (std::size_t i = 0; i < 8; ++i) h[i] = Fraction32(std::sqrt(primes[i]));
  return h;
}

// A double's 53-bit significand cannot hold 64 fraction bits, so the method of Fraction32 cannot
// produce these. There is one entry for each of the 80 rounds.
inline constexpr std::array<std::uint64_t, 80> kSha512Constants = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};

inline constexpr std::array<std::uint64_t, 8> kSha512Initial = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};

// The message with its padding: a 1 bit, zeros, and the bit length in `length_bytes` bytes, big
// endian, to a multiple of `block` bytes.
inline std::vector<unsigned char> Padded(std::string_view message, std::size_t block,
                                         std::size_t length_bytes) {
  std::vector<unsigned char> data(message.begin(), message.end());
  // Added even when the message already fills its last block. "abc" with 64-byte blocks becomes 4
  // bytes here, 56 after the zeros and 64 with the length; 56 message bytes become 57, then 120,
  // then 128.
  data.push_back(0x80);
  while (data.size() % block != block - length_bytes) data.push_back(0);
  // Counted from the message, since data has already grown by the padding.
  const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
  // Counts down to 0, most significant byte first. In SHA-512's 16-byte field the upper eight
  // bytes are written as zero, because shifting a 64-bit value by 64 or more is undefined. For
  // "abc" the last byte is 24, or 0x18.
  for (std::size_t i = length_bytes; i-- > 0;)
    data.push_back(i < 8 ? static_cast<unsigned char>(bits >> (8 * i)) : 0);
  return data;
}

// Reads sizeof(Word) bytes one at a time, so neither the host's byte order nor alignment matters.
// The bytes 61 62 63 80 give 0x61626380.
template <typename Word>
Word BigEndian(const unsigned char* bytes) {
  Word word = 0;
  for (std::size_t i = 0; i < sizeof(Word); ++i) word = static_cast<Word>(word << 8) | bytes[i];
  return word;
}

// Writes the first `count` words, which must not exceed N.
template <typename Word, std::size_t N>
std::vector<unsigned char> BigEndianBytes(const std::array<Word, N>& words, std::size_t count) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t b = sizeof(Word); b-- > 0;)
      bytes.push_back(static_cast<unsigned char>(words[i] >> (8 * b)));
  return bytes;
}

inline std::vector<unsigned char> Sha1(std::string_view message) {
  std::array<std::uint32_t, 5> h = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  // At least one block even for an empty message, so the loop below always runs.
  const auto data = Padded(message, 64, 8);
  for (std::size_t block = 0; block < data.size(); block += 64) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = BigEndian<std::uint32_t>(&data[block + 4 * t]);
    // Each word needs earlier ones, so t must ascend: w[16] comes from w[13], w[8], w[2] and w[0].
    for (int t = 16; t < 80; ++t) w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
      std::uint32_t f = 0;
      std::uint32_t k = 0;
      if (t < 20) {
        // Picks the bit of c where b is 1 and the bit of d where b is 0.
        f = (b & c) ^ (~b & d);
        k = Sha1Constant(2);
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = Sha1Constant(3);
      } else if (t < 60) {
        // The majority: a bit is set where at least two of b, c and d have it.
        f = (b & c) ^ (b & d) ^ (c & d);
        k = Sha1Constant(5);
      } else {
        f = b ^ c ^ d;
        k = Sha1Constant(10);
      }
      const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
      // Shifts from the last variable to the first, so that each value is read before it is
      // overwritten; temp was taken from the old ones.
      e = d;
      d = c;
      c = std::rotl(b, 30);
      b = a;
      a = temp;
    }
    // Adding to the state instead of replacing it chains this block to those before it. The sums
    // wrap modulo 2^32, as the standard wants.
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  return BigEndianBytes(h, 5);
}

inline std::vector<unsigned char> Sha256(std::string_view message) {
  const auto& k = Sha256Constants();
  std::array<std::uint32_t, 8> h = Sha256Initial();
  const auto data = Padded(message, 64, 8);
  for (std::size_t block = 0; block < data.size(); block += 64) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) w[t] = BigEndian<std::uint32_t>(&data[block + 4 * t]);
    for (int t = 16; t < 64; ++t) {
      const std::uint32_t s0 =
          std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      // The additions rely on unsigned wrap-around. For t = 16 the inputs are w[14], w[9], w[1]
      // and w[0].
      w[t] = s1 + w[t - 7] + s0 + w[t - 16];
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int t = 0; t < 64; ++t) {
      const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
      const std::uint32_t ch = (e & f) ^ (~e & g);
      const std::uint32_t t1 = hh + sum1 + ch + k[t] + w[t];
      const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
      const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
      const std::uint32_t t2 = sum0 + maj;
      // The order matters: e needs the old d, and a comes last because b takes its old value. t1
      // enters both e and a.
      hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }
  return BigEndianBytes(h, 8);
}

// The same steps as Sha256 with 64-bit words, 128-byte blocks, a 16-byte length and 80 rounds. The
// rotation and shift counts differ, so they cannot be copied from one to the other.
inline std::vector<unsigned char> Sha512(std::string_view message) {
  const auto& k = kSha512Constants;
  std::array<std::uint64_t, 8> h = kSha512Initial;
  const auto data = Padded(message, 128, 16);
  for (std::size_t block = 0; block < data.size(); block += 128) {
    std::uint64_t w[80];
    for (int t = 0; t < 16; ++t) w[t] = BigEndian<std::uint64_t>(&data[block + 8 * t]);
    for (int t = 16; t < 80; ++t) {
      const std::uint64_t s0 = std::rotr(w[t - 15], 1) ^ std::rotr(w[t - 15], 8) ^ (w[t - 15] >> 7);
      const std::uint64_t s1 = std::rotr(w[t - 2], 19) ^ std::rotr(w[t - 2], 61) ^ (w[t - 2] >> 6);
      w[t] = s1 + w[t - 7] + s0 + w[t - 16];
    }
    std::uint64_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int t = 0; t < 80; ++t) {
      const std::uint64_t sum1 = std::rotr(e, 14) ^ std::rotr(e, 18) ^ std::rotr(e, 41);
      const std::uint64_t ch = (e & f) ^ (~e & g);
      const std::uint64_t t1 = hh + sum1 + ch + k[t] + w[t];
      const std::uint64_t sum0 = std::rotr(a, 28) ^ std::rotr(a, 34) ^ std::rotr(a, 39);
      const std::uint64_t maj = (a & b) ^ (a & c) ^ (b & c);
      const std::uint64_t t2 = sum0 + maj;
      hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }
  return BigEndianBytes(h, 8);
}

inline std::vector<unsigned char> Digest(digest::HashKind kind, std::string_view message) {
  switch (kind) {
    case digest::HashKind::kSha1:
      return Sha1(message);
    case digest::HashKind::kSha256:
      return Sha256(message);
    case digest::HashKind::kSha512:
      return Sha512(message);
    // MD5 leaves the switch and reaches the throw, as would a value outside the enumeration.
    case digest::HashKind::kMd5:
      break;
  }
  throw std::invalid_argument("no SHA kind");
}

// The digest of `message` as lower-case hexadecimal digits, as the program writes digests.
inline std::string DigestText(digest::HashKind kind, std::string_view message) {
  return text::LowerHex(Digest(kind, message));
}

}  // namespace sha_reference
