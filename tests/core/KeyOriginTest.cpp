// Which keyring the signer's key is credited to, and the report's line that names it: a
// publisher's keyring of the system before one shipped with the program, before the user's,
// whatever order the verifier reads them in.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/KeyOrigin.h"

namespace {

using analysis::KnownKeyring;
using platform::KeyringOrigin;
using Owner = platform::KeyringOrigin::Owner;

const std::string kA = "825830B0BA6E1AC4D5CEAE2D8EEE1AF0AB1C5B1E";
const std::string kB = "4D64FEC119C2029067D6E791F8D2585B8783D481";
const std::string kLong = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

KnownKeyring Publisher(const std::string& package, const std::string& file,
                       std::vector<std::string> keys) {
  return {{Owner::kPublisher, package, {}, file}, std::move(keys)};
}
KnownKeyring Shipped(const std::string& package, const std::string& version,
                     std::vector<std::string> keys) {
  return {{Owner::kShipped, package, version, "C:\\Sumvera\\keyrings\\" + package + ".gpg"},
          std::move(keys)};
}
KnownKeyring User(const std::string& file, std::vector<std::string> keys) {
  return {{Owner::kUser, {}, {}, file}, std::move(keys)};
}

TEST(KeyOrigin, TheFirstPublisherThenTheShippedThenTheUsersKeyringIsNamed) {
  const std::string debian = "/usr/share/keyrings/debian-role-keys.gpg";
  const std::string arch = "/usr/share/keyrings/archlinux.gpg";
  const std::string pubring = "/home/u/.gnupg/pubring.kbx";
  struct Case {
    const char* name;
    std::string signer;
    std::vector<KnownKeyring> keyrings;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"a publisher's keyring",
       kA,
       {Publisher("debian-keyring", debian, {kB, kA})},
       "・署名の鍵の出所：debian-keyring パッケージ（" + debian + "）"},
      {"the user's alone",
       kA,
       {Publisher("debian-keyring", debian, {kB}), User(pubring, {kA})},
       "・署名の鍵の出所：利用者の鍵束（" + pubring + "）"},
      {"shipped",
       kA,
       {User(pubring, {kB}), Shipped("debian-keyring", "2025.07.15", {kA})},
       "・署名の鍵の出所：Sumvera に同梱（debian-keyring 2025.07.15）"},
      {"in the user's read first and a publisher's",
       kA,
       {User(pubring, {kA}), Publisher("archlinux-keyring", arch, {kA})},
       "・署名の鍵の出所：archlinux-keyring パッケージ（" + arch + "）"},
      {"in two publishers': the first of the table",
       kA,
       {Publisher("debian-keyring", debian, {kA}), Publisher("archlinux-keyring", arch, {kA})},
       "・署名の鍵の出所：debian-keyring パッケージ（" + debian + "）"},
      {"in the user's and a shipped one",
       kA,
       {User(pubring, {kA}), Shipped("archlinux-keyring", "20250430", {kA})},
       "・署名の鍵の出所：Sumvera に同梱（archlinux-keyring 20250430）"},
      {"in two of the user's: the first",
       kA,
       {User(pubring, {kA}), User("/home/u/.gnupg/trustedkeys.gpg", {kA})},
       "・署名の鍵の出所：利用者の鍵束（" + pubring + "）"},
      {"in lower case and groups of four",
       "8258 30b0 ba6e 1ac4 d5ce  ae2d 8eee 1af0 ab1c 5b1e",
       {Publisher("debian-keyring", debian, {kA})},
       "・署名の鍵の出所：debian-keyring パッケージ（" + debian + "）"},
      {"a 64-digit fingerprint",
       kLong,
       {User(pubring, {kLong})},
       "・署名の鍵の出所：利用者の鍵束（" + pubring + "）"},
      {"in no keyring",
       kA,
       {Publisher("debian-keyring", debian, {kB}), User(pubring, {kB})},
       std::nullopt},
      {"a key ID that ends a held fingerprint", kA.substr(24), {User(pubring, {kA})}, std::nullopt},
      {"a fingerprint that begins a held one", kA, {User(pubring, {kA + "00"})}, std::nullopt},
      {"no fingerprint at all", "", {User(pubring, {kA})}, std::nullopt},
      {"not hexadecimal",
       std::string(40, 'G'),
       {User(pubring, {std::string(40, 'G')})},
       std::nullopt},
      {"no keyrings", kA, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<KeyringOrigin> origin = analysis::KeyOrigin(c.signer, c.keyrings);
    EXPECT_EQ(origin ? std::optional(analysis::KeyOriginLine(*origin)) : std::nullopt, c.line)
        << c.name;
  }
}

}  // namespace
