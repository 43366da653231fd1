#pragma once
// Where the signer's key came from: which keyring of a check holds the signer's primary key, and
// the report's line that names it. The verifier alone decides a verdict; this only says whose
// keyring vouched for the key, so that a key that the system's packages bring can be told from
// one that the user imported.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/GnupgStatus.h"
#include "formats/Keyring.h"
#include "platform/Keyrings.h"
#include "verify/Verifier.h"

namespace analysis {

// A keyring of a check with the fingerprints (upper-case hexadecimal) of the primary keys it holds.
struct KnownKeyring {
  platform::KeyringOrigin origin;
  std::vector<std::string> fingerprints;
};

// The fingerprint of `key` in upper-case hexadecimal; empty when the system's library cannot
// compute it.
std::string Fingerprint(const formats::PrimaryKey& key);

// The keyrings of a check with their keys' fingerprints, in the same order.
std::vector<KnownKeyring> KnownKeyrings(const std::vector<platform::CheckKeyring>& keyrings);

// The keyring credited with `signer` (a full fingerprint, in either letter case, its groups of
// four apart or not): of those that hold it, the first publisher's keyring of the system in the
// order given, else the first shipped with the program, else the first of the user's. None when
// none holds it, or when `signer` is only a key ID.
std::optional<platform::KeyringOrigin> KeyOrigin(std::string_view signer,
                                                 const std::vector<KnownKeyring>& keyrings);

// Each signature whose signer's key a keyring of `keyrings` holds gets that keyring's origin
// (KeyOrigin); one whose key was not found, or that was not checked over the report's bytes,
// gets none.
void CreditSigners(std::vector<formats::SignatureStatus>& signatures,
                   const std::vector<platform::CheckKeyring>& keyrings);
// The same with the keyrings that `verifier` was given; none are credited without a verifier.
void CreditSigners(std::vector<formats::SignatureStatus>& signatures,
                   const std::optional<verify::Verifier>& verifier);

// The report's line for `origin`:
//   "・署名の鍵の出所：<package> パッケージ（<file>）"    a publisher's keyring of the system
//   "・署名の鍵の出所：Sumvera に同梱（<package> <version>）"  one shipped with the program
//   "・署名の鍵の出所：利用者の鍵束（<file>）"            the user's
std::string KeyOriginLine(const platform::KeyringOrigin& origin);

}  // namespace analysis
