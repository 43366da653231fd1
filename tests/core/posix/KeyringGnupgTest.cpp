// The keyring reader and the keyrings of a check, on keyrings that the real GnuPG made: the
// fingerprints the program finds must be those that GnuPG lists, whatever form the keyring has,
// and a publisher's keyring that is missing, dangling, empty, corrupt or hanging must cost the
// check nothing but itself.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FaultFs.h"
#include "SignatureFixtures.h"
#include "TempDir.h"
#include "analysis/KeyOrigin.h"
#include "formats/Keyring.h"
#include "platform/Keyrings.h"
#include "platform/TemporaryFile.h"
#include "verify/StreamCheck.h"
#include "verify/Verifier.h"

namespace {

using Clock = std::chrono::steady_clock;
using Owner = platform::KeyringOrigin::Owner;
using std::chrono::milliseconds;

constexpr const char* kTableSeam = "SUMVERA_TEST_PUBLISHER_KEYRINGS";

// gpg run on a home of its own, which it may fill as it likes, never the user's.
class Gpg {
 public:
  Gpg() { std::filesystem::permissions(home_.path(), std::filesystem::perms::owner_all); }
  ~Gpg() {
    CommandOutput("gpgconf --homedir " + ShellWord(BytesOf(home_.path())) + " --kill all 2>&1");
  }
  std::string Run(const std::string& arguments) const {
    return CommandOutput("gpg --homedir " + ShellWord(BytesOf(home_.path())) +
                         " --batch --no-tty --quiet " + arguments + " 2>/dev/null");
  }

 private:
  TempDir home_;
};

// The primary keys' fingerprints in a colon listing: the "fpr" line that follows each "pub".
std::vector<std::string> PrimaryFingerprints(const std::string& listing) {
  std::vector<std::string> fingerprints;
  bool after_pub = false;
  std::size_t at = 0;
  while (at < listing.size()) {
    const std::size_t end = listing.find('\n', at);
    const std::string line = listing.substr(at, end == std::string::npos ? end : end - at);
    at = end == std::string::npos ? listing.size() : end + 1;
    if (line.rfind("pub:", 0) == 0) {
      after_pub = true;
    } else if (line.rfind("fpr:", 0) == 0 && after_pub) {
      // Field 10 is the fingerprint.
      std::size_t field = 0;
      std::size_t start = 0;
      for (; field < 9 && start != std::string::npos; ++field) start = line.find(':', start) + 1;
      fingerprints.push_back(line.substr(start, line.find(':', start) - start));
      after_pub = false;
    } else if (line.rfind("sub:", 0) == 0) {
      after_pub = false;
    }
  }
  return fingerprints;
}

std::vector<std::string> ReaderFingerprints(const std::string& bytes) {
  std::vector<std::string> fingerprints;
  for (const formats::PrimaryKey& key : formats::KeyringPrimaryKeys(bytes))
    fingerprints.push_back(analysis::Fingerprint(key));
  return fingerprints;
}

TEST(KeyringGnupg, TheReaderFindsTheFingerprintsThatGnupgListsInEveryForm) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const SignatureFixtures& fixtures = Fixtures();
  const Gpg gpg;
  const TempDir dir;
  const std::string keybox = fixtures.Keyring();
  const std::string keyring = fixtures.KeyringGpg();
  // Every key of the fixtures but the missing one: RSA and EdDSA, expired, revoked, with subkeys.
  const std::vector<std::string> listed = PrimaryFingerprints(gpg.Run(
      "--no-default-keyring --keyring " + ShellWord(keybox) + " --with-colons --fingerprint"));
  ASSERT_EQ(listed.size(), fixtures.keys().size() - 1);

  const std::string exported =
      gpg.Run("--no-default-keyring --keyring " + ShellWord(keybox) + " --export");
  const std::string armoured =
      gpg.Run("--no-default-keyring --keyring " + ShellWord(keybox) + " --export --armor");
  const std::string armour_file = dir.Write("keys.asc", armoured);
  const std::string dearmoured = gpg.Run("--dearmor < " + ShellWord(armour_file));
  ASSERT_FALSE(exported.empty());
  ASSERT_NE(armoured.find("-----BEGIN PGP PUBLIC KEY BLOCK-----"), std::string::npos);
  ASSERT_FALSE(dearmoured.empty());
  struct Case {
    const char* name;
    std::string bytes;
    formats::KeyringForm form;
  };
  const Case cases[] = {
      {"a keybox (pubring.kbx)", ContentsOf(keybox), formats::KeyringForm::kKeybox},
      {"a keyring (trustedkeys.gpg)", ContentsOf(keyring), formats::KeyringForm::kPackets},
      {"gpg --export", exported, formats::KeyringForm::kPackets},
      {"gpg --export --armor", armoured, formats::KeyringForm::kArmoured},
      {"gpg --export --armor | gpg --dearmor", dearmoured, formats::KeyringForm::kPackets},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formats::KeyringFormOf(c.bytes), c.form) << c.name;
    EXPECT_EQ(ReaderFingerprints(c.bytes), listed) << c.name;
  }
  // GnuPG's own listing of the exported forms says the same.
  EXPECT_EQ(PrimaryFingerprints(gpg.Run("--show-keys --with-colons " + ShellWord(armour_file))),
            listed);
}

// The publishers' own keyrings, where this system has them (GnuPG's distsigkey.gpg comes with
// gpg itself): large, old and new keys, armoured and binary, as the publishers made them.
TEST(KeyringGnupg, TheReaderFindsGnupgsFingerprintsInThePublishersKeyringsThatAreHere) {
  const Gpg gpg;
  int seen = 0;
  for (const platform::PublisherKeyring& row : platform::PublisherKeyringTable()) {
    for (const std::string& file : platform::KeyringFilesOf(row.path)) {
      const std::string bytes = ContentsOf(file);
      if (bytes.empty()) continue;
      ++seen;
      const std::vector<std::string> listed =
          PrimaryFingerprints(gpg.Run("--show-keys --with-colons " + ShellWord(file)));
      if (listed.empty()) GTEST_SKIP() << "gpg lists no key of " << file << ": is gpg here?";
      EXPECT_EQ(ReaderFingerprints(bytes), listed) << file;
    }
  }
  if (seen == 0) GTEST_SKIP() << "no publisher's keyring is installed here";
}

// Restores the table seam, whatever a test set it to.
class TableSeam {
 public:
  explicit TableSeam(const std::string& table) { ::setenv(kTableSeam, table.c_str(), 1); }
  ~TableSeam() { ::unsetenv(kTableSeam); }
  TableSeam(const TableSeam&) = delete;
  TableSeam& operator=(const TableSeam&) = delete;
};

// The stand-in publishers of the tests: keyrings and armoured keys exported with GnuPG from the
// fixtures' keys.
class StandIns {
 public:
  StandIns() {
    keybox_ = Fixtures().Keyring();
    std::filesystem::create_directories(dir_.path() / "fedora");
  }
  std::string Export(const std::string& key, bool armour) const {
    return gpg_.Run("--no-default-keyring --keyring " + ShellWord(keybox_) + " --export " +
                    (armour ? "--armor " : "") + Fixtures().Key(key).fingerprint);
  }
  const TempDir& dir() const { return dir_; }
  const std::string& keybox() const { return keybox_; }

 private:
  Gpg gpg_;
  TempDir dir_;
  std::string keybox_;
};

std::string Origins(const platform::CheckKeyrings& set) {
  std::string text;
  for (const platform::CheckKeyring& keyring : set.keyrings()) {
    text += keyring.origin.package.empty() ? "user" : keyring.origin.package;
    text += " " + std::filesystem::path(keyring.origin.file).filename().string() + "\n";
  }
  return text;
}

TEST(KeyringsForCheck, EachOriginIsNamedAndAKeyInSeveralIsCreditedToTheFirstPublisher) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const StandIns stand_ins;
  const TempDir& dir = stand_ins.dir();
  const std::string debian = dir.Write("debian-role-keys.gpg", stand_ins.Export("ed25519", false));
  const std::string fedora_40 =
      dir.Write("fedora/RPM-GPG-KEY-fedora-40-primary", stand_ins.Export("rsa", true));
  const std::string fedora_41 =
      dir.Write("fedora/RPM-GPG-KEY-fedora-41-primary", stand_ins.Export("keyexpired", true));
  dir.Write("fedora/RPM-GPG-KEY-fedora-41-secondary", stand_ins.Export("revoked", true));
  // A second publisher that holds the first one's key too; armoured whatever its name says, as
  // Arch Linux's is.
  const std::string arch = dir.Write(
      "archlinux.gpg", stand_ins.Export("ed25519", true) + stand_ins.Export("subkey", true));
  const TableSeam seam("debian-keyring\t" + debian + "\n" + "distribution-gpg-keys\t" +
                       BytesOf(dir.path()) + "/fedora/RPM-GPG-KEY-fedora-*-primary\n" +
                       "archlinux-keyring\t" + arch + "\n");
  std::string copy_path;
  {
    const platform::CheckKeyrings set =
        platform::KeyringsForCheck({stand_ins.keybox(), dir.File("no-such-pubring.gpg")});
    EXPECT_EQ(Origins(set),
              "debian-keyring debian-role-keys.gpg\n"
              "distribution-gpg-keys RPM-GPG-KEY-fedora-40-primary\n"
              "distribution-gpg-keys RPM-GPG-KEY-fedora-41-primary\n"
              "archlinux-keyring archlinux.gpg\n"
              "user pubring.kbx\n");
    const std::vector<analysis::KnownKeyring> known = analysis::KnownKeyrings(set.keyrings());
    struct Case {
      const char* key;
      std::optional<std::string> line;
    };
    const Case cases[] = {
        {"ed25519", "・署名の鍵の出所：debian-keyring パッケージ（" + debian + "）"},
        {"rsa", "・署名の鍵の出所：distribution-gpg-keys パッケージ（" + fedora_40 + "）"},
        {"keyexpired", "・署名の鍵の出所：distribution-gpg-keys パッケージ（" + fedora_41 + "）"},
        {"subkey", "・署名の鍵の出所：archlinux-keyring パッケージ（" + arch + "）"},
        {"sigexpired", "・署名の鍵の出所：利用者の鍵束（" + stand_ins.keybox() + "）"},
        {"revoked", "・署名の鍵の出所：利用者の鍵束（" + stand_ins.keybox() + "）"},
        {"missing", std::nullopt},
    };
    for (const Case& c : cases) {
      const auto origin = analysis::KeyOrigin(Fixtures().Key(c.key).fingerprint, known);
      EXPECT_EQ(origin ? std::optional(analysis::KeyOriginLine(*origin)) : std::nullopt, c.line)
          << c.key;
    }

    // The verifier reads the armoured key from a binary copy of the program's own, which only
    // the user can read, and finds the key there.
    const platform::CheckKeyring& fedora = set.keyrings()[1];
    copy_path = fedora.path;
    EXPECT_NE(copy_path, fedora_40);
    struct stat entry {};
    ASSERT_EQ(::stat(copy_path.c_str(), &entry), 0);
    EXPECT_EQ(entry.st_mode & 0777, 0600u);
    // gpgv given every keyring of the check, armoured ones among them, finds the keys of each
    // (VALIDSIG: the signature is sound, whatever its age).
    const std::optional<std::string> gpgv = Fixtures().Verifier();
    ASSERT_TRUE(gpgv.has_value());
    std::string keyrings;
    for (const std::string& path : set.Paths()) keyrings += " --keyring " + ShellWord(path);
    for (const char* key : {"rsa", "subkey", "sigexpired"}) {
      const std::string status =
          CommandOutput(ShellWord(*gpgv) + " --status-fd 1" + keyrings + " " +
                        ShellWord(Fixtures().File(std::string(key) + ".sig")) + " " +
                        ShellWord(Fixtures().File("file.bin")) + " 2>/dev/null");
      const std::size_t valid = status.find("[GNUPG:] VALIDSIG ");
      ASSERT_NE(valid, std::string::npos) << key << "\n" << status;
      EXPECT_NE(status.find(Fixtures().Key(key).fingerprint, valid), std::string::npos) << status;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(copy_path)) << "the copy outlived its check";
}

TEST(KeyringsForCheck, AKeyringThatIsDanglingEmptyCorruptOrHangingIsPassedOverAtOnce) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const StandIns stand_ins;
  const TempDir& dir = stand_ins.dir();
  const FaultFs faults(20.0);
  const std::string good = dir.Write("good.gpg", stand_ins.Export("ed25519", false));
  const std::string dangling = dir.File("dangling.gpg");
  std::filesystem::create_symlink(dir.path() / "gone.gpg", dangling);
  const std::string empty = dir.Write("empty.gpg", "");
  std::string corrupt_bytes = stand_ins.Export("rsa", false);
  corrupt_bytes.resize(corrupt_bytes.size() / 2);
  const std::string corrupt = dir.Write("corrupt.gpg", corrupt_bytes);
  const std::string bad_armour = dir.Write("bad.asc",
                                           "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nAAAA*\n"
                                           "-----END PGP PUBLIC KEY BLOCK-----\n");
  std::string table = "dangling\t" + dangling + "\nempty\t" + empty + "\ncorrupt\t" + corrupt +
                      "\narmour\t" + bad_armour + "\nmissing\t" + dir.File("none.gpg") + "\n";
  std::string hanging;
  if (faults.Mounted()) {
    hanging = faults.File("plain/hanging.gpg");
    std::ofstream(hanging, std::ios::binary) << stand_ins.Export("rsa", false);
    faults.HangOn("read", "plain/hanging.gpg");
    table += "hanging\t" + hanging + "\n";
  }
  table += "good\t" + good + "\n";
  const TableSeam seam(table);

  const auto start = Clock::now();
  const platform::CheckKeyrings set = platform::KeyringsForCheck({}, milliseconds(1500));
  const auto took = Clock::now() - start;
  EXPECT_EQ(Origins(set), "good good.gpg\n");
  if (!faults.Mounted()) {
    EXPECT_LT(took, milliseconds(1500));
    GTEST_SKIP() << "no hanging keyring, since this machine cannot mount the fault file system: "
                 << faults.WhyNot();
  }
  EXPECT_TRUE(faults.WaitForHang("read", "plain/hanging.gpg", milliseconds(0)));
  // Waited for no longer than the patience, however long the medium keeps the read.
  EXPECT_LT(took, milliseconds(1500 + 1000));
  faults.ReleaseHang();
}

// The program's end path may not run destructors: the copies are among the files it removes.
TEST(KeyringsForCheck, ThePublishersCopiesGoAtTheProgramsEnd) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const StandIns stand_ins;
  const std::string arch =
      stand_ins.dir().Write("archlinux.gpg", stand_ins.Export("ed25519", true));
  const TableSeam seam("archlinux-keyring\t" + arch + "\n");
  const platform::CheckKeyrings set = platform::KeyringsForCheck({});
  ASSERT_EQ(set.keyrings().size(), 1u);
  const std::string copy = set.keyrings().front().path;
  ASSERT_NE(copy, arch);
  ASSERT_TRUE(std::filesystem::exists(copy));
  platform::RemoveEveryTemporaryFile();
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// gpgv reads at most 40 keyrings, and Debian 13's distribution-gpg-keys alone has more of
// Fedora's keys, one file each: a key in the last of many keyrings is still found and named.
TEST(KeyringsForCheck, AKeyInTheLastOfManyPublishersKeyringsIsFound) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const std::optional<std::string> gpgv = Fixtures().Verifier();
  if (!gpgv) GTEST_SKIP() << "gpgv is missing (Debian: gpgv)";
  const StandIns stand_ins;
  const TempDir& dir = stand_ins.dir();
  const std::string other = stand_ins.Export("rsa", true);
  for (int release = 10; release < 55; ++release)
    dir.Write("fedora/RPM-GPG-KEY-fedora-" + std::to_string(release) + "-primary", other);
  const std::string last =
      dir.Write("fedora/RPM-GPG-KEY-fedora-99-primary", stand_ins.Export("ed25519", true));
  const TableSeam seam("distribution-gpg-keys\t" + BytesOf(dir.path()) +
                       "/fedora/RPM-GPG-KEY-fedora-*-primary\n");
  const auto read = std::make_shared<const platform::CheckKeyrings>(
      platform::KeyringsForCheck({stand_ins.keybox()}, milliseconds(10000)));
  ASSERT_EQ(read->keyrings().size(), 47u);
  const std::optional<verify::Verifier> verifier = verify::Verifier{*gpgv, read->Paths(), read};
  verify::Verdict verdict =
      verify::CheckDetached(verifier, ContentsOf(Fixtures().File("ed25519.sig")),
                            ContentsOf(Fixtures().File("file.bin")));
  analysis::CreditSigners(verdict, verifier);
  ASSERT_EQ(verdict.size(), 1u);
  EXPECT_EQ(verdict[0].outcome, formats::SignatureStatus::Outcome::kGood);
  ASSERT_TRUE(verdict[0].key_origin.has_value());
  EXPECT_EQ(verdict[0].key_origin->file, last);
}

}  // namespace
