// Where the signer's key came from, on the real window with the program's own verifier lookup
// and the real gpgv: stand-in publisher keyrings (the test seam), the user's keyrings in a GnuPG
// home of the test's own, and publisher keyrings that cannot serve or whose medium hangs.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FaultFs.h"
#include "FormFixture.h"
#include "SignatureFixtures.h"
#include "TempDir.h"
#include "TestData.h"
#include "analysis/SignatureReport.h"
#include "verify/Verifier.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kHashLine = "・ハッシュ値(MD5)：";
const std::string kShaLinePrefix = "・ハッシュ値(SHA-";

// Sets an environment variable for the test's span, and puts back what was there.
class Variable {
 public:
  Variable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Variable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string KeyLine(const std::string& key) {
  return "・署名の鍵：" + analysis::GroupedKey(Fixtures().Key(key).fingerprint);
}
std::string PublisherLine(const std::string& package, const std::string& file) {
  return "・署名の鍵の出所：" + package + " パッケージ（" + file + "）";
}
std::string UserLine(const std::string& file) {
  return "・署名の鍵の出所：利用者の鍵束（" + file + "）";
}
std::string Good(const std::string& key) {
  return "正しい署名です（" + Fixtures().Key(key).user_id + "）";
}

class KeyringOriginTest : public FormFixture {
 protected:
  void SetUp() override {
    SUMVERA_NEED_SIGNATURE_FIXTURES();
    if (!Fixtures().Verifier()) GTEST_SKIP() << "gpgv is missing (Debian: gpgv)";
    std::filesystem::create_directories(PathOf(dir.File("gpg-home")));
    std::filesystem::permissions(PathOf(dir.File("gpg-home")), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(PathOf(dir.File("home")));
    std::filesystem::create_directories(PathOf(dir.File("publishers/fedora")));
    home_.emplace("GNUPGHOME", dir.File("home"));
    // The program's own lookup: the table's keyrings, then the user's in GNUPGHOME.
    form.FindSignatureVerifier = verify::FindVerifier;
  }
  void TearDown() override {
    if (std::filesystem::exists(PathOf(dir.File("gpg-home"))))
      CommandOutput("gpgconf --homedir " + ShellWord(dir.File("gpg-home")) + " --kill all 2>&1");
  }

  // The fixtures' key `key` exported by GnuPG, binary or armoured.
  std::string Export(const std::string& key, bool armour) const {
    return CommandOutput("gpg --homedir " + ShellWord(dir.File("gpg-home")) +
                         " --batch --no-tty --quiet --no-default-keyring --keyring " +
                         ShellWord(Fixtures().Keyring()) + " --export " +
                         (armour ? "--armor " : "") + Fixtures().Key(key).fingerprint +
                         " 2>/dev/null");
  }
  std::string Publisher(const std::string& name, const std::string& contents) const {
    return dir.Write("publishers/" + name, contents);
  }
  // The user's keybox: every key of the fixtures but the missing one's.
  std::string UserKeybox() const {
    const std::string to = dir.File("home/pubring.kbx");
    std::filesystem::copy_file(PathOf(Fixtures().Keyring()), PathOf(to),
                               std::filesystem::copy_options::overwrite_existing);
    return to;
  }
  void UseTable(const std::string& table) {
    table_.emplace("SUMVERA_TEST_PUBLISHER_KEYRINGS", table);
  }

  std::string Place(const std::string& fixture, const std::string& as) const {
    const std::string to = dir.File(as);
    std::filesystem::create_directories(PathOf(to).parent_path());
    std::filesystem::copy_file(PathOf(Fixtures().File(fixture)), PathOf(to),
                               std::filesystem::copy_options::overwrite_existing);
    return to;
  }

  // The report's lines after the hash line, for the file `name` with the signature `signature`
  // beside it.
  std::vector<std::string> LinesFor(const std::string& signature, const std::string& ending) {
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/file.bin");
    Place(signature, "case/file.bin" + ending);
    form.Edit1.Clear();
    form.AnalyzeFile(file);
    return LinesAfterHash();
  }
  std::vector<std::string> LinesAfterHash() const {
    const std::vector<std::string> lines = ReportLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(kHashLine, 0) == 0) {
        auto at = lines.begin() + static_cast<std::ptrdiff_t>(i) + 1;
        // A list's SHA digest is computed with the same reading: its line is a hash line too.
        while (at != lines.end() && at->rfind(kShaLinePrefix, 0) == 0) ++at;
        return {at, lines.end()};
      }
    return {};
  }

  std::optional<Variable> home_;
  std::optional<Variable> table_;
};

TEST_F(KeyringOriginTest, TheReportNamesThePublisherOrTheUsersKeyringThatHoldsTheSignersKey) {
  const std::string user = UserKeybox();
  const std::string debian = Publisher("debian-role-keys.gpg", Export("ed25519", false));
  const std::string fedora_40 =
      Publisher("fedora/RPM-GPG-KEY-fedora-40-primary", Export("rsa", true));
  // Armoured whatever its name says, and holding a key of the first publisher's too.
  const std::string arch =
      Publisher("archlinux.gpg", Export("ed25519", true) + Export("subkey", true));
  UseTable("debian-keyring\t" + debian + "\ndistribution-gpg-keys\t" + dir.File("publishers") +
           "/fedora/RPM-GPG-KEY-fedora-*-primary\narchlinux-keyring\t" + arch + "\n");
  struct Case {
    const char* what;
    std::string signature;
    std::string ending;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"in a publisher's keyring, another publisher's and the user's: the first publisher",
       "ed25519.sig",
       ".sig",
       {"・署名(file.bin)：" + Good("ed25519"), KeyLine("ed25519"),
        PublisherLine("debian-keyring", debian)}},
      {"an armoured publisher's key: the key's own file",
       "rsa.asc",
       ".asc",
       {"・署名(file.bin)：" + Good("rsa"), KeyLine("rsa"),
        PublisherLine("distribution-gpg-keys", fedora_40)}},
      {"by a subkey of a key in an armoured keyring",
       "subkey.sig",
       ".sig",
       {"・署名(file.bin)：" + Good("subkey"), KeyLine("subkey"),
        PublisherLine("archlinux-keyring", arch)}},
      {"only in the user's keyring",
       "sigexpired.sig",
       ".sig",
       {"・署名(file.bin)：署名の期限が切れています（" + Fixtures().Key("sigexpired").user_id +
            "）",
        KeyLine("sigexpired"), UserLine(user)}},
      {"a revoked key of the user's",
       "revoked.asc",
       ".asc",
       {"・署名(file.bin)：鍵が失効しています！（" + Fixtures().Key("revoked").user_id + "）",
        KeyLine("revoked"), UserLine(user)}},
      {"a bad signature by a publisher's key",
       "bad.sig",
       ".sig",
       {"・署名(file.bin)：署名が正しくありません！", KeyLine("ed25519"),
        PublisherLine("debian-keyring", debian)}},
      {"a key in no keyring: no origin",
       "missing.sig",
       ".sig",
       {"・署名(file.bin)：鍵がないため確かめられません", KeyLine("missing")}},
      {"no signature: no origin",
       "notasig.sig",
       ".sig",
       {"・署名(file.bin)：署名を読み取れません"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    EXPECT_EQ(LinesFor(c.signature, c.ending), c.lines);
  }
}

TEST_F(KeyringOriginTest, ListsSignaturesAndADroppedSignatureNameTheKeyringToo) {
  UserKeybox();
  const std::string debian = Publisher("debian-role-keys.gpg", Export("ed25519", false));
  UseTable("debian-keyring\t" + debian + "\n");
  const std::string origin = PublisherLine("debian-keyring", debian);
  for (const char* list : {"SHA256SUMS", "CHECKSUM"}) {
    SCOPED_TRACE(list);
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/file.bin");
    Place(list, std::string("case/") + list);
    if (std::string(list) == "SHA256SUMS") Place("SHA256SUMS.sig", "case/SHA256SUMS.sig");
    form.Edit1.Clear();
    form.AnalyzeFile(file);
    EXPECT_EQ(LinesAfterHash(),
              (std::vector<std::string>{"・署名(" + std::string(list) + ")：" + Good("ed25519"),
                                        KeyLine("ed25519"), origin,
                                        "・比較結果：ハッシュ値が一致しました！"}));
  }
  // A signature dropped onto the field after the analysis.
  std::filesystem::remove_all(PathOf(dir.File("case")));
  const std::string file = Place("file.bin", "case/file.bin");
  form.Edit1.Clear();
  form.AnalyzeFile(file);
  const std::vector<std::string> before = ReportLines();
  ASSERT_TRUE(DropFiles(form.Edit1, {Place("ed25519.sig", "drops/signature.dat")}));
  std::vector<std::string> expected = before;
  for (const std::string& line :
       {"・署名(file.bin)：" + Good("ed25519"), KeyLine("ed25519"), origin})
    expected.push_back(line);
  EXPECT_EQ(ReportLines(), expected);
}

TEST_F(KeyringOriginTest, AnArmouredUserKeyringIsReadAndNamed) {
  // No keybox: the user's only keyring is an armoured export under a keyring's name.
  const std::string user = dir.Write("home/pubring.gpg", Export("rsa", true));
  UseTable("");
  EXPECT_EQ(LinesFor("rsa.sig", ".sig"),
            (std::vector<std::string>{"・署名(file.bin)：" + Good("rsa"), KeyLine("rsa"),
                                      UserLine(user)}));
}

TEST_F(KeyringOriginTest, APublisherKeyringThatCannotServeIsPassedOver) {
  const std::string user = UserKeybox();
  const std::string dangling = dir.File("publishers/dangling.gpg");
  std::filesystem::create_symlink(PathOf(dir.File("publishers/gone.gpg")), PathOf(dangling));
  const std::string empty = Publisher("empty.gpg", "");
  std::string half = Export("rsa", false);
  half.resize(half.size() / 2);
  const std::string corrupt = Publisher("corrupt.gpg", half);
  const std::string good = Publisher("archlinux.gpg", Export("ed25519", true));
  UseTable("debian-keyring\t" + dangling + "\nubuntu-keyring\t" + empty +
           "\ndistribution-gpg-keys\t" + corrupt + "\narchlinux-keyring\t" + good + "\n");
  struct Case {
    std::string signature;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"ed25519.sig",
       {"・署名(file.bin)：" + Good("ed25519"), KeyLine("ed25519"),
        PublisherLine("archlinux-keyring", good)}},
      // The corrupt keyring's key is the user's too: the check goes on with the user's keyring.
      {"rsa.sig", {"・署名(file.bin)：" + Good("rsa"), KeyLine("rsa"), UserLine(user)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    EXPECT_EQ(LinesFor(c.signature, ".sig"), c.lines);
  }
}

// A publisher's keyring on a medium whose read does not answer: the check goes on without it
// within the keyrings' patience; closing the window while it is looked at, or Cancel while a
// dropped signature's keyrings are, ends the wait at once.
TEST_F(KeyringOriginTest, APublisherKeyringWhoseReadHangsHoldsNothingUp) {
  const FaultFs faults(20.0);
  SKIP_UNLESS_MOUNTED(faults);
  const std::string user = UserKeybox();
  const std::string hanging = faults.File("plain/hanging.gpg");
  WriteContents(hanging, Export("ed25519", false));
  UseTable("debian-keyring\t" + hanging + "\n");

  faults.HangOn("read", "plain/hanging.gpg");
  const auto start = Clock::now();
  EXPECT_EQ(LinesFor("ed25519.sig", ".sig"),
            (std::vector<std::string>{"・署名(file.bin)：" + Good("ed25519"), KeyLine("ed25519"),
                                      UserLine(user)}))
      << "the check went on with the user's keyring alone";
  EXPECT_TRUE(faults.WaitForHang("read", "plain/hanging.gpg", milliseconds(0)));
  EXPECT_LT(Clock::now() - start, milliseconds(2000 + 3000)) << "waited past the patience";

  // Cancel while a dropped signature's keyrings are looked at.
  const std::vector<std::string> before = ReportLines();
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "cancelled");
    const std::string name = close ? "plain/close.gpg" : "plain/cancel.gpg";
    WriteContents(faults.File(name), Export("ed25519", false));
    UseTable("debian-keyring\t" + faults.File(name) + "\n");
    faults.HangOn("read", name);
    Clock::time_point acted{};
    CloseOrCancelOnceHung([&] { return faults.WaitForHang("read", name, milliseconds(0)); }, close,
                          acted);
    ASSERT_TRUE(DropFiles(form.Edit1, {Place("ed25519.sig", "drops/signature.dat")}) || close);
    const auto ended = Clock::now();
    ASSERT_NE(acted, Clock::time_point{}) << "the keyring's read never hung";
    EXPECT_LT(ended - acted, milliseconds(1000)) << "the window went on waiting for the keyrings";
    EXPECT_EQ(ReportLines(), before) << "no verdict";
  }
  faults.ReleaseHang();
}

}  // namespace
