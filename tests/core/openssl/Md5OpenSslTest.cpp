// OpenSSL's MD5 as a second, independent reference: the textbook implementation agrees with it,
// and so does the engine with each compression kernel, on random messages of every length up to
// a few blocks and some longer ones.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

#include "Md5KernelParam.h"
#include "Md5Reference.h"
#include "digest/Md5.h"

namespace {

Md5Digest OpenSslDigest(const std::vector<unsigned char>& message) {
  Md5Digest digest{};
  unsigned int size = 0;
  EVP_Digest(message.data(), message.size(), digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

Md5Digest EngineDigest(const std::vector<unsigned char>& message) {
  MD5_CTX context;
  MD5Init(context);
  MD5Update(context, message.data(), static_cast<std::uint32_t>(message.size()));
  Md5Digest digest;
  MD5Final(digest, context);
  return digest;
}

class Md5AgainstOpenSsl : public Md5KernelFixture {};
INSTANTIATE_TEST_SUITE_P(Kernels, Md5AgainstOpenSsl, kEveryMd5Kernel, KernelTestName);

TEST_P(Md5AgainstOpenSsl, BothReferencesAndTheEngineAgreeOnRandomMessages) {
  std::mt19937 random(20240613);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (std::size_t n : {511, 512, 513, 1000, 4095, 4096, 4097, 65536 + 13}) lengths.push_back(n);

  for (std::size_t length : lengths) {
    std::vector<unsigned char> message(length);
    for (auto& byte : message) byte = static_cast<unsigned char>(random());
    const Md5Digest expected = OpenSslDigest(message);
    ASSERT_EQ(md5_reference::Digest(message.data(), message.size()), expected)
        << "the two references disagree at " << length;
    EXPECT_EQ(EngineDigest(message), expected) << "length " << length;
  }
}

}  // namespace
