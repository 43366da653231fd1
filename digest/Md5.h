#pragma once
// Placeholder: the MD5 engine lands on its own branch.
#include <array>
#include <cstdint>
#include <string>
struct MD5_CTX {
  std::array<std::uint32_t, 4> state;
  std::array<std::uint32_t, 2> count;
  std::array<unsigned char, 64> buffer;
};
using Md5Digest = std::array<unsigned char, 16>;
void MD5Init(MD5_CTX& context);
void MD5Update(MD5_CTX& context, const unsigned char* input, std::uint32_t length);
void MD5Final(Md5Digest& digest, MD5_CTX& context);
std::string DigestText(const Md5Digest& digest);
