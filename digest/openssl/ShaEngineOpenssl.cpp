// The SHA hashes from OpenSSL's libcrypto, through its EVP interface: that is where OpenSSL
// picks the processor's SHA instructions (SHA-NI, AVX2) when it has them.

#include <openssl/evp.h>

#include "digest/ShaEngine.h"

namespace digest {
namespace {

struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

const EVP_MD* Algorithm(HashKind kind) {
  switch (kind) {
    case HashKind::kSha1:
      return EVP_sha1();
    case HashKind::kSha256:
      return EVP_sha256();
    case HashKind::kSha512:
      return EVP_sha512();
    case HashKind::kMd5:
      break;
  }
  return nullptr;
}

class EvpHasher final : public ShaHasher {
 public:
  explicit EvpHasher(Context context) : context_(std::move(context)) {}

  void Update(const unsigned char* data, std::size_t size) override {
    if (!failed_ && EVP_DigestUpdate(context_.get(), data, size) != 1) failed_ = true;
  }

  std::vector<unsigned char> Finish() override {
    std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    if (failed_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1) return {};
    failed_ = true;  // no more input after the end
    digest.resize(size);
    return digest;
  }

 private:
  Context context_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ShaHasher> MakeShaHasher(HashKind kind) {
  const EVP_MD* algorithm = Algorithm(kind);
  if (algorithm == nullptr) return nullptr;
  Context context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1) return nullptr;
  return std::make_unique<EvpHasher>(std::move(context));
}

}  // namespace digest
