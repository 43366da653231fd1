/*
 * Generates repeatable test bytes and hashes data through the engine's init, update and final
 * steps.
 */
#include "TestData.h"

#include <cstdint>

#include "digest/Md5.h"

std::string Pattern(std::size_t size) {
  std::string data(size, '\0');
  std::uint32_t x = 12345;
  for (char& byte : data) {
    x = x * 1103515245u + 12345u;
    // Bits 23 to 30 are used because this generator's low bits cycle quickly: bit 0 merely
    // alternates.
    byte = static_cast<char>(x >> 23);
  }
  return data;
}

std::string DigestOf(std::string_view data) {
  MD5_CTX context;
  MD5Init(context);
  MD5Update(context, reinterpret_cast<const unsigned char*>(data.data()),
            static_cast<std::uint32_t>(data.size()));
  Md5Digest digest;
  MD5Final(digest, context);
  return DigestText(digest);
}
