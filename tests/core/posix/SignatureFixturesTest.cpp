// The signature fixtures as the real gpgv reads them, through the program's own status reader:
// every made signature must give its verdict, and its signer as keys.txt names it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SignatureFixtures.h"
#include "TempDir.h"
#include "digest/ShaEngine.h"
#include "formats/GnupgStatus.h"

namespace {

using Outcome = formats::SignatureStatus::Outcome;

// gpgv's status lines for `signature` (over `data`, unless it is clear-signed).
std::string GpgvStatus(const std::string& keyring, const std::string& signature,
                       const std::string& data) {
  std::string command =
      "gpgv --status-fd 1 --keyring " + ShellWord(keyring) + " " + ShellWord(signature);
  if (!data.empty()) command += " " + ShellWord(data);
  command += " 2>/dev/null";
  return CommandOutput(command);
}

std::string Hex(const std::vector<unsigned char>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char byte : bytes) {
    // The high half of the byte comes first: 0xA7 gives 10 and 7, hence "a7".
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 15]);
  }
  return hex;
}

// SHA-256 gives 32 bytes, hence 64 lower-case digits. Without a hasher the result is empty, which
// the caller's check for 64 digits catches.
std::string Sha256Of(const std::string& bytes) {
  const auto hasher = digest::MakeShaHasher(digest::HashKind::kSha256);
  if (!hasher) return {};
  hasher->Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return Hex(hasher->Finish());
}

// Empty text passes too, so callers check the length as well.
bool IsUpperHex(const std::string& text) {
  return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(SignatureFixtures, EverySignatureGivesItsVerdictAndSignerThroughTheStatusReader) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const SignatureFixtures& fixtures = Fixtures();
  struct Case {
    const char* signature;
    const char* data;  // empty for a clear-signed file
    Outcome outcome;
    const char* key;  // the key whose primary fingerprint the reader must give; null for none
    bool named;       // the reader gives the key's user ID
  };
  const Case cases[] = {
      {"ed25519.sig", "file.bin", Outcome::kGood, "ed25519", true},
      {"ed25519.asc", "file.bin", Outcome::kGood, "ed25519", true},
      {"rsa.sig", "file.bin", Outcome::kGood, "rsa", true},
      {"rsa.asc", "file.bin", Outcome::kGood, "rsa", true},
      {"subkey.sig", "file.bin", Outcome::kGood, "subkey", true},
      {"subkey.asc", "file.bin", Outcome::kGood, "subkey", true},
      {"keyexpired.sig", "file.bin", Outcome::kGoodKeyExpired, "keyexpired", true},
      {"keyexpired.asc", "file.bin", Outcome::kGoodKeyExpired, "keyexpired", true},
      {"revoked.sig", "file.bin", Outcome::kKeyRevoked, "revoked", true},
      {"revoked.asc", "file.bin", Outcome::kKeyRevoked, "revoked", true},
      {"sigexpired.sig", "file.bin", Outcome::kSignatureExpired, "sigexpired", true},
      {"sigexpired.asc", "file.bin", Outcome::kSignatureExpired, "sigexpired", true},
      // The signature names its key's fingerprint even though the key is in no keyring.
      {"missing.sig", "file.bin", Outcome::kNoKey, "missing", false},
      {"missing.asc", "file.bin", Outcome::kNoKey, "missing", false},
      {"bad.sig", "file.bin", Outcome::kBad, "ed25519", false},
      {"bad.asc", "file.bin", Outcome::kBad, "ed25519", false},
      {"notasig.sig", "file.bin", Outcome::kUnreadable, nullptr, false},
      {"toolarge.asc", "file.bin", Outcome::kUnreadable, nullptr, false},
      {"SHA256SUMS.sig", "SHA256SUMS", Outcome::kGood, "ed25519", true},
      {"SHA256SUMS.asc", "SHA256SUMS", Outcome::kGood, "ed25519", true},
      {"SHA256SUMS-changed.sig", "SHA256SUMS-changed", Outcome::kBad, "ed25519", false},
      {"SHA256SUMS-revoked.sig", "SHA256SUMS-revoked", Outcome::kKeyRevoked, "revoked", true},
      {"CHECKSUM", "", Outcome::kGood, "ed25519", true},
      // gpgv passes over the lines outside the signed text: the signature stays good.
      {"CHECKSUM-added", "", Outcome::kGood, "ed25519", true},
      {"CHECKSUM-bad", "", Outcome::kBad, "ed25519", false},
  };
  // The keybox and the keyring hold the same keys: each gives the same verdicts.
  for (const std::string& keyring : {fixtures.Keyring(), fixtures.KeyringGpg()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.signature) + " with " + keyring);
      const std::string data = *c.data ? fixtures.File(c.data) : std::string();
      const std::string lines = GpgvStatus(keyring, fixtures.File(c.signature), data);
      const std::vector<formats::SignatureStatus> read = formats::ReadSignatureStatus(lines);
      ASSERT_EQ(read.size(), 1u) << lines;
      const formats::SignatureStatus& status = read.front();
      EXPECT_EQ(status.outcome, c.outcome) << lines;
      const std::string key = c.key ? fixtures.Key(c.key).fingerprint : std::string();
      EXPECT_EQ(status.key, key) << lines;
      const std::string user = c.named ? fixtures.Key(c.key).user_id : std::string();
      EXPECT_EQ(status.user_id, user) << lines;
    }
  }
}

TEST(SignatureFixtures, EverySignatureInOneFileIsReadFromGpgvsStatusLines) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const SignatureFixtures& fixtures = Fixtures();
  const struct {
    const char* signature;
    const char* data;
    std::vector<Outcome> outcomes;
  } cases[] = {
      {"missing-bad.sig", "file.bin", {Outcome::kNoKey, Outcome::kBad}},
      {"missing-bad.asc", "file.bin", {Outcome::kNoKey, Outcome::kBad}},
      {"bad-missing.sig", "file.bin", {Outcome::kBad}},
      {"CHECKSUM-two", "", {Outcome::kNoKey, Outcome::kGood}},
      {"CHECKSUM-two-bad", "", {Outcome::kNoKey, Outcome::kBad}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    const std::string data = *c.data ? fixtures.File(c.data) : std::string();
    const std::string lines = GpgvStatus(fixtures.Keyring(), fixtures.File(c.signature), data);
    std::vector<Outcome> outcomes;
    for (const auto& status : formats::ReadSignatureStatus(lines))
      outcomes.push_back(status.outcome);
    EXPECT_EQ(outcomes, c.outcomes) << lines;
  }
  // The same signature, binary and armoured, has the same name; another signature another.
  const auto id = [&](const char* signature) {
    const auto read = formats::ReadSignatureStatus(
        GpgvStatus(fixtures.Keyring(), fixtures.File(signature), fixtures.File("file.bin")));
    return read.size() == 1 ? read.front().signature_id : std::string("(not one signature)");
  };
  EXPECT_FALSE(id("ed25519.sig").empty());
  EXPECT_EQ(id("ed25519.sig"), id("ed25519-armoured.asc"));
  EXPECT_NE(id("ed25519.sig"), id("rsa.sig"));
}

TEST(SignatureFixtures, KeysAreTheOnesAskedForWithPrimaryFingerprintsAndSigningKeyIds) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const SignatureFixtures& fixtures = Fixtures();
  struct Case {
    const char* name;
    const char* user_id;
    bool signs_with_subkey;
  };
  const Case cases[] = {
      {"ed25519", "T\xC3\xABst Signer <ed@example.org>", false},
      {"rsa", "RSA Signer <rsa@example.org>", false},
      {"keyexpired", "Expired Key <keyexpired@example.org>", false},
      {"revoked", "Revoked Key <revoked@example.org>", false},
      {"sigexpired", "Expired Signature <sigexpired@example.org>", false},
      {"subkey", "Subkey Signer <subkey@example.org>", true},
      {"missing", "Missing Key <missing@example.org>", false},
      // As GnuPG's colon listing escapes it: its line breaks would break keys.txt.
      {"evil",
       "Evil Mirror\\n\xE3\x83\xBB\xE7\xBD\xB2\xE5\x90\x8D\xE3\x81\xAE\xE9\x8D\xB5\xEF\xBC\x9A"
       "0000 1111 2222 3333 4444 5555 6666 7777 8888 9999\\r x\xE2\x80\xA9 y\xE2\x80\xAE z "
       "<evil@example.org>",
       false},
  };
  EXPECT_EQ(fixtures.keys().size(), std::size(cases));
  std::vector<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(fixtures.keys().count(c.name), 1u);
    const SignatureKey& key = fixtures.Key(c.name);
    EXPECT_EQ(key.user_id, c.user_id);
    EXPECT_EQ(key.fingerprint.size(), 40u);
    EXPECT_TRUE(IsUpperHex(key.fingerprint)) << key.fingerprint;
    EXPECT_EQ(key.key_id.size(), 16u);
    EXPECT_TRUE(IsUpperHex(key.key_id)) << key.key_id;
    // A v4 key's ID is its fingerprint's end: only a subkey's differs from the primary's.
    const bool primary_signs = key.fingerprint.ends_with(key.key_id);
    EXPECT_NE(primary_signs, c.signs_with_subkey) << key.fingerprint << " " << key.key_id;
    for (const std::string& other : seen) EXPECT_NE(key.fingerprint, other);
    seen.push_back(key.fingerprint);
  }
}

TEST(SignatureFixtures, FilesHaveTheirSizesAndTheListsTheDataFilesDigest) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const SignatureFixtures& fixtures = Fixtures();
  const std::string data = ContentsOf(fixtures.File("file.bin"));
  // That is 3,145,851 bytes. The check is fatal because the digest of this data is what the lists
  // below are compared with.
  ASSERT_EQ(data.size(), 3u * 1024 * 1024 + 123);
  const std::string digest = Sha256Of(data);
  ASSERT_EQ(digest.size(), 64u);

  const std::string large = ContentsOf(fixtures.File("toolarge.asc"));
  EXPECT_GT(large.size(), 1024u * 1024);
  // The file opens like a real armoured signature, so its size is not the only thing known about
  // it when gpgv finds it unreadable.
  EXPECT_TRUE(large.starts_with("-----BEGIN PGP SIGNATURE-----\n"));

  EXPECT_EQ(ContentsOf(fixtures.File("SHA256SUMS")), digest + "  file.bin\n");
  EXPECT_EQ(ContentsOf(fixtures.File("SHA256SUMS-revoked")), digest + "  file.bin\n");
  const std::string changed = ContentsOf(fixtures.File("SHA256SUMS-changed"));
  EXPECT_TRUE(changed.ends_with("  file.bin\n")) << changed;
  // The list still names file.bin but no longer holds its digest, which is why the signature over
  // it must be bad.
  EXPECT_EQ(changed.find(digest), std::string::npos) << changed;

  const std::string signed_line = "SHA256 (file.bin) = " + digest + "\n";
  const std::string checksum = ContentsOf(fixtures.File("CHECKSUM"));
  EXPECT_TRUE(checksum.starts_with("-----BEGIN PGP SIGNED MESSAGE-----\n")) << checksum;
  // The blank line ends the armour's headers. Matching from there to the signature's header proves
  // that the signed text is this single line and nothing more.
  EXPECT_NE(checksum.find("\n\n" + signed_line + "-----BEGIN PGP SIGNATURE-----\n"),
            std::string::npos)
      << checksum;
  EXPECT_EQ(ContentsOf(fixtures.File("CHECKSUM-bad")).find(signed_line), std::string::npos);

  // The added lines name file.bin with another digest, before the armour and after it.
  const std::string added = ContentsOf(fixtures.File("CHECKSUM-added"));
  // The whole of CHECKSUM must appear unchanged inside, so its signature still covers the same
  // text and only the surroundings differ.
  const std::size_t inside = added.find(checksum);
  ASSERT_NE(inside, std::string::npos) << added;
  const std::string before = added.substr(0, inside);
  const std::string after = added.substr(inside + checksum.size());
  for (const std::string& line : {before, after}) {
    EXPECT_TRUE(line.starts_with("SHA256 (file.bin) = ")) << line;
    // The same start and the same length, 20 + 64 + 1 = 85 bytes, leave only the digest to differ
    // in the next check.
    EXPECT_EQ(line.size(), signed_line.size()) << line;
    EXPECT_NE(line, signed_line);
  }
}

TEST(SignatureFixtures, MakingAgainGivesTheSameDataFileAndAMadeFolderIsKept) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const TempDir again;
  const std::string folder = BytesOf(again.path() / "signatures");
  const std::string command =
      "bash " + ShellWord(SUMVERA_MAKE_SIGNATURES) + " " + ShellWord(folder) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Only the data file is compared between the two folders, since newly made keys differ from run
  // to run.
  EXPECT_EQ(ContentsOf(folder + "/file.bin"), ContentsOf(Fixtures().File("file.bin")));
  // A second run finds the folder made and makes no new keys in it.
  const std::string keys = ContentsOf(folder + "/keys.txt");
  // Two empty texts would compare equal below and prove nothing about the keys being kept.
  ASSERT_FALSE(keys.empty());
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ContentsOf(folder + "/keys.txt"), keys);
}

}  // namespace
