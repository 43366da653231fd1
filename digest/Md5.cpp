#include "digest/Md5.h"
// Placeholder: the MD5 engine lands on its own branch.
void MD5Init(MD5_CTX& context) {
  context = MD5_CTX{};
}
void MD5Update(MD5_CTX&, const unsigned char*, std::uint32_t) {}
void MD5Final(Md5Digest& digest, MD5_CTX& context) {
  digest = {};
  context = MD5_CTX{};
}
std::string DigestText(const Md5Digest&) {
  return {};
}
