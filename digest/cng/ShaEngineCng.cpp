// The SHA hashes from Windows' own cryptographic library, CNG (bcrypt.dll), which uses the
// processor's SHA instructions where it has them.

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <climits>

#include "digest/ShaEngine.h"

namespace digest {
namespace {

// NTSTATUS is signed: errors and warnings have the top bit set and so are negative, while zero and
// informational codes count as success.
bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

// Null for MD5, which MakeShaHasher passes on as a null hasher.
const wchar_t* AlgorithmName(HashKind kind) {
  switch (kind) {
    case HashKind::kSha1:
      return BCRYPT_SHA1_ALGORITHM;
    case HashKind::kSha256:
      return BCRYPT_SHA256_ALGORITHM;
    case HashKind::kSha512:
      return BCRYPT_SHA512_ALGORITHM;
    case HashKind::kMd5:
      break;
  }
  return nullptr;
}

// Owns one algorithm handle. Copying is deleted because two owners would close the same handle
// twice.
class Provider {
 public:
  explicit Provider(const wchar_t* algorithm) {
    if (!Succeeded(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0))) handle_ = nullptr;
  }
  ~Provider() {
    if (handle_ != nullptr) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// The destructor body destroys the hash before the members go, so provider_ closes its algorithm
// only after the hash made from it is gone.
class CngHasher final : public ShaHasher {
 public:
  // `provider` must be open; the hash object is left to CNG to allocate.
  CngHasher(std::unique_ptr<Provider> provider, std::size_t digest_size)
      : provider_(std::move(provider)), digest_size_(digest_size) {
    if (!Succeeded(BCryptCreateHash(provider_->get(), &hash_, nullptr, 0, nullptr, 0, 0)))
      hash_ = nullptr;
  }
  ~CngHasher() override {
    if (hash_ != nullptr) BCryptDestroyHash(hash_);
  }
  CngHasher(const CngHasher&) = delete;
  CngHasher& operator=(const CngHasher&) = delete;

  bool usable() const { return hash_ != nullptr; }

  void Update(const unsigned char* data, std::size_t size) override {
    // CNG counts in 32-bit lengths.
    while (!failed_ && size > 0) {
      // On a 64-bit build, 5 GiB (5368709120 bytes) goes in as 4294967295 bytes and then
      // 1073741825.
      const std::size_t part = std::min<std::size_t>(size, ULONG_MAX);
      if (!Succeeded(BCryptHashData(hash_, const_cast<PUCHAR>(data), static_cast<ULONG>(part), 0)))
        failed_ = true;
      data += part;
      size -= part;
    }
  }

  // Empty after a failed Update, and also on a second call, since the first success sets failed_.
  std::vector<unsigned char> Finish() override {
    std::vector<unsigned char> digest(digest_size_);
    if (failed_ ||
        !Succeeded(BCryptFinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0)))
      return {};
    failed_ = true;  // no more input after the end
    return digest;
  }

 private:
  std::unique_ptr<Provider> provider_;
  std::size_t digest_size_;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  // Set by a failed Update or a successful Finish; from then on Update ignores its input.
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ShaHasher> MakeShaHasher(HashKind kind) {
  const wchar_t* algorithm = AlgorithmName(kind);
  if (algorithm == nullptr) return nullptr;
  auto provider = std::make_unique<Provider>(algorithm);
  if (provider->get() == nullptr) return nullptr;
  // DigestDigits counts hexadecimal digits, two to a byte: SHA-256 has 64, so 32 bytes.
  // BCryptFinishHash requires exactly the digest's length.
  auto hasher = std::make_unique<CngHasher>(std::move(provider), DigestDigits(kind) / 2);
  // The constructor can report a failed BCryptCreateHash only through the null handle, so it is
  // checked before the hasher is handed out.
  if (!hasher->usable()) return nullptr;
  return hasher;
}

}  // namespace digest
