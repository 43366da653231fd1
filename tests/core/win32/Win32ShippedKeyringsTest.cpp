// The keyrings shipped with the program in keyrings\ beside its executable, as the Windows
// program reads them: the index that names them, passed over where a line names anything but a
// file of that folder, and a check with an empty GnuPG home that finds the signer's key there and
// names the package it came from.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "SignatureFixtures.h"
#include "TempDir.h"
#include "analysis/KeyOrigin.h"
#include "analysis/SignatureReport.h"
#include "platform/ChildProcess.h"
#include "platform/Keyrings.h"
#include "platform/Process.h"
#include "verify/StreamCheck.h"
#include "verify/Verifier.h"

namespace {

using Owner = platform::KeyringOrigin::Owner;

// The keyrings folder beside the test program, put in place for one test and taken away after.
class ShippedFolder {
 public:
  ShippedFolder() {
    const std::optional<std::string> own = platform::ExecutablePath();
    if (!own) return;
    folder_ = PathOf(*own).parent_path();
    keyrings_ = folder_ / "keyrings";
    std::error_code ignored;
    std::filesystem::remove_all(keyrings_, ignored);
    std::filesystem::create_directories(keyrings_);
  }
  ~ShippedFolder() {
    std::error_code ignored;
    if (!keyrings_.empty()) std::filesystem::remove_all(keyrings_, ignored);
  }
  ShippedFolder(const ShippedFolder&) = delete;
  ShippedFolder& operator=(const ShippedFolder&) = delete;

  bool ready() const { return !keyrings_.empty(); }
  // The program's path of `name` in the keyrings folder, as the program writes it.
  std::string File(const std::string& name) const {
    return BytesOf(folder_) + "\\keyrings\\" + name;
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(keyrings_ / PathOf(name), std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path keyrings_;
};

TEST(Win32ShippedKeyrings, TheIndexNamesFilesOfTheKeyringsFolderAlone) {
  const ShippedFolder shipped;
  ASSERT_TRUE(shipped.ready());
  shipped.Write("keyrings.tsv",
                "debian-role-keys.pgp\tdebian-keyring\t2025.07.26\r\n"
                "..\\sumvera.exe\tx\t1\n"
                "C:evil.gpg\tx\t1\n"
                "sub/archlinux.gpg\tx\t1\n"
                "..\tx\t1\n"
                "no-version.gpg\tx\n"
                "control.gpg\tx\t1\x01\n"
                "\tx\t1\n"
                "archlinux.gpg\tarchlinux-keyring\t0~20260420-1~deb13u1\n");
  const std::vector<platform::PublisherKeyring> table = platform::SystemPublisherKeyrings();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].owner, Owner::kShipped);
  EXPECT_EQ(table[0].package, "debian-keyring");
  EXPECT_EQ(table[0].version, "2025.07.26");
  EXPECT_EQ(table[0].path, shipped.File("debian-role-keys.pgp"));
  EXPECT_EQ(table[1].package, "archlinux-keyring");
  EXPECT_EQ(table[1].version, "0~20260420-1~deb13u1");
  EXPECT_EQ(table[1].path, shipped.File("archlinux.gpg"));
}

TEST(Win32ShippedKeyrings, WithAnEmptyGnupgHomeTheSignersKeyIsFoundInTheShippedKeyring) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const ShippedFolder shipped;
  ASSERT_TRUE(shipped.ready());
  shipped.Write("stand-in.gpg", ContentsOf(Fixtures().KeyringGpg()));
  shipped.Write("broken.gpg", "not a keyring");
  shipped.Write("keyrings.tsv",
                "missing.gpg\tgone-keyring\t1\nbroken.gpg\tbroken-keyring\t1\n"
                "stand-in.gpg\tstand-in-keyring\t2026.01.01\n");
  const TempDir empty_home;

  const platform::CheckKeyrings set =
      platform::KeyringsForCheck({BytesOf(empty_home.path() / "pubring.kbx")});
  ASSERT_EQ(set.keyrings().size(), 1u);
  const platform::CheckKeyring& keyring = set.keyrings()[0];
  EXPECT_EQ(keyring.origin.owner, Owner::kShipped);
  EXPECT_EQ(keyring.origin.file, shipped.File("stand-in.gpg"));
  const auto origin = analysis::KeyOrigin(Fixtures().Key("ed25519").fingerprint,
                                          analysis::KnownKeyrings(set.keyrings()));
  ASSERT_TRUE(origin.has_value());
  EXPECT_EQ(analysis::KeyOriginLine(*origin),
            "・署名の鍵の出所：Sumvera に同梱（stand-in-keyring 2026.01.01）");

  // The shipped verifier finds the key in the keyring that the check gives it, and in no other.
  const std::optional<std::string> gpgv = Fixtures().Verifier();
  ASSERT_TRUE(gpgv.has_value());
  platform::ChildProcessSpec spec;
  spec.program = *gpgv;
  spec.status_option = "--status-fd";
  spec.arguments = {"--homedir", BytesOf(empty_home.path())};
  for (const std::string& path : set.Paths()) {
    spec.arguments.push_back("--keyring");
    spec.arguments.push_back(path);
  }
  spec.arguments.push_back("--");
  spec.arguments.push_back(Fixtures().File("ed25519.sig"));
  spec.arguments.push_back(Fixtures().File("file.bin"));
  const auto process = platform::StartChildProcess(spec);
  ASSERT_NE(process, nullptr);
  process->CloseInput();
  ASSERT_TRUE(process->Wait(std::chrono::milliseconds(60000)));
  const std::string status = process->TakeStatus();
  EXPECT_NE(status.find("[GNUPG:] GOODSIG"), std::string::npos) << status;
  EXPECT_NE(status.find(Fixtures().Key("ed25519").fingerprint), std::string::npos) << status;

  // The program's own check with that verifier and the check's keyrings: its report lines name
  // the shipped package.
  const auto read = std::make_shared<const platform::CheckKeyrings>(
      platform::KeyringsForCheck({BytesOf(empty_home.path() / "pubring.kbx")}));
  const std::optional<verify::Verifier> verifier = verify::Verifier{*gpgv, read->Paths(), read};
  verify::Verdict verdict =
      verify::CheckDetached(verifier, ContentsOf(Fixtures().File("ed25519.sig")),
                            ContentsOf(Fixtures().File("file.bin")));
  analysis::CreditSigners(verdict, verifier);
  const SignatureKey& ed = Fixtures().Key("ed25519");
  EXPECT_EQ(analysis::SignatureLines("file.bin", verdict),
            (std::vector<std::string>{
                "・署名(file.bin)：正しい署名です（" + ed.user_id + "）",
                "・署名の鍵：" + analysis::GroupedKey(ed.fingerprint),
                "・署名の鍵の出所：Sumvera に同梱（stand-in-keyring 2026.01.01）"}));
}

}  // namespace
