// A deliberately plain MD5 for the tests to compare the engine against: the textbook loop
// form of RFC 1321, with the sine-derived constants and the message schedule computed rather
// than typed in, and padding built by appending to a copy of the message. It shares no code
// and no tables with digest/Md5.cpp, and it is slow; that is the point.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "digest/Md5.h"

namespace md5_reference {

// K[i] = floor(|sin(i + 1)| * 2^32), i in radians.
inline const std::array<std::uint32_t, 64>& Constants() {
  static const std::array<std::uint32_t, 64> table = [] {
    std::array<std::uint32_t, 64> k{};
    for (std::size_t i = 0; i < 64; ++i) {
      k[i] = static_cast<std::uint32_t>(
          std::floor(std::fabs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
    return k;
  }();
  return table;
}

// One block into the four chaining words.
inline void Compress(std::array<std::uint32_t, 4>& state, const unsigned char* block) {
  static constexpr int kShift[4][4] = {
      {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  std::uint32_t m[16];
  for (int j = 0; j < 16; ++j) {
    m[j] = 0;
    for (int byte = 3; byte >= 0; --byte) m[j] = (m[j] << 8) | block[4 * j + byte];
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f = 0;
    int g = 0;
    switch (i / 16) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    const std::uint32_t rotated =
        std::rotl(a + f + Constants()[static_cast<std::size_t>(i)] + m[g], kShift[i / 16][i % 4]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

inline Md5Digest Digest(const unsigned char* data, std::size_t size) {
  std::vector<unsigned char> message(data, data + size);
  message.push_back(0x80);
  while (message.size() % 64 != 56) message.push_back(0);
  const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8;
  for (int byte = 0; byte < 8; ++byte)
    message.push_back(static_cast<unsigned char>(bits >> (8 * byte)));

  std::array<std::uint32_t, 4> state = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  for (std::size_t offset = 0; offset < message.size(); offset += 64) {
    Compress(state, message.data() + offset);
  }
  Md5Digest digest{};
  for (std::size_t i = 0; i < 16; ++i) {
    digest[i] = static_cast<unsigned char>(state[i / 4] >> (8 * (i % 4)));
  }
  return digest;
}

}  // namespace md5_reference
