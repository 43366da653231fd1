#include "analysis/KeyOrigin.h"

#include <memory>

#include "digest/ShaEngine.h"

namespace analysis {
namespace {

using Owner = platform::KeyringOrigin::Owner;

std::string UpperHex(const std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

std::string Digest(digest::HashKind kind, const std::string& bytes) {
  const std::unique_ptr<digest::ShaHasher> hasher = digest::MakeShaHasher(kind);
  if (!hasher) return {};
  hasher->Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  const std::vector<unsigned char> value = hasher->Finish();
  return std::string(value.begin(), value.end());
}

// `signer` as a fingerprint in upper case without blanks; empty when it is none (a key ID, or
// anything that is not hexadecimal).
std::string Normalised(std::string_view signer) {
  std::string hex;
  for (const char c : signer) {
    if (c == ' ') continue;
    const bool digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!digit) return {};
    hex.push_back(c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  // v4 fingerprints have 40 digits, v5 and v6 ones 64.
  if (hex.size() != 40 && hex.size() != 64) return {};
  return hex;
}

bool Holds(const KnownKeyring& keyring, const std::string& fingerprint) {
  for (const std::string& held : keyring.fingerprints) {
    if (held == fingerprint) return true;
  }
  return false;
}

}  // namespace

std::string Fingerprint(const formats::PrimaryKey& key) {
  switch (key.digest) {
    case formats::PrimaryKey::Digest::kStated:
      return UpperHex(key.bytes);
    case formats::PrimaryKey::Digest::kSha1:
      return UpperHex(Digest(digest::HashKind::kSha1, key.bytes));
    case formats::PrimaryKey::Digest::kSha256:
      return UpperHex(Digest(digest::HashKind::kSha256, key.bytes));
  }
  return {};
}

std::vector<KnownKeyring> KnownKeyrings(const std::vector<platform::CheckKeyring>& keyrings) {
  std::vector<KnownKeyring> known;
  for (const platform::CheckKeyring& keyring : keyrings) {
    KnownKeyring entry{keyring.origin, {}};
    for (const formats::PrimaryKey& key : keyring.keys) {
      std::string fingerprint = Fingerprint(key);
      if (!fingerprint.empty()) entry.fingerprints.push_back(std::move(fingerprint));
    }
    known.push_back(std::move(entry));
  }
  return known;
}

std::optional<platform::KeyringOrigin> KeyOrigin(std::string_view signer,
                                                 const std::vector<KnownKeyring>& keyrings) {
  const std::string fingerprint = Normalised(signer);
  if (fingerprint.empty()) return std::nullopt;
  for (const Owner owner : {Owner::kPublisher, Owner::kShipped, Owner::kUser}) {
    for (const KnownKeyring& keyring : keyrings) {
      if (keyring.origin.owner == owner && Holds(keyring, fingerprint)) return keyring.origin;
    }
  }
  return std::nullopt;
}

void CreditSigners(std::vector<formats::SignatureStatus>& signatures,
                   const std::vector<platform::CheckKeyring>& keyrings) {
  using Outcome = formats::SignatureStatus::Outcome;
  const std::vector<KnownKeyring> known = KnownKeyrings(keyrings);
  for (formats::SignatureStatus& status : signatures) {
    status.key_origin.reset();
    switch (status.outcome) {
      case Outcome::kNoKey:
      case Outcome::kNoVerifier:
      case Outcome::kFileChanged:
      case Outcome::kUnreadable:
        continue;
      default:
        status.key_origin = KeyOrigin(status.key, known);
    }
  }
}

void CreditSigners(std::vector<formats::SignatureStatus>& signatures,
                   const std::optional<verify::Verifier>& verifier) {
  if (!verifier || !verifier->read) {
    CreditSigners(signatures, std::vector<platform::CheckKeyring>{});
    return;
  }
  CreditSigners(signatures, verifier->read->keyrings());
}

std::string KeyOriginLine(const platform::KeyringOrigin& origin) {
  const std::string head = "・署名の鍵の出所：";
  switch (origin.owner) {
    case Owner::kPublisher:
      return head + origin.package + " パッケージ（" + origin.file + "）";
    case Owner::kShipped:
      return head + "Sumvera に同梱（" + origin.package + " " + origin.version + "）";
    case Owner::kUser:
      return head + "利用者の鍵束（" + origin.file + "）";
  }
  return {};
}

}  // namespace analysis
