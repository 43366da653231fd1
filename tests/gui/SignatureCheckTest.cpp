// OpenPGP signatures on the real window, checked by the real gpgv with keys and signatures that
// GnuPG made for the test: the file's own signature beside it, a checksum list's (detached or
// clear-signed), and a signature dropped onto the field; each verdict as the report words it.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "SignatureFixtures.h"
#include "TestData.h"
#include "analysis/SignatureReport.h"

namespace {

const std::string kHashLine = "・ハッシュ値(MD5)：";
const std::string kShaLinePrefix = "・ハッシュ値(SHA-256)：";
const std::string kMatchLine = "・比較結果：ハッシュ値が一致しました！";
const std::string kMismatchLine = "・比較結果：ハッシュ値が一致しません！";
const std::string kRejectedBox = "署名が正しくありません！";

std::string Grouped(const std::string& hex) {
  return analysis::GroupedKey(hex);
}

class SignatureCheckTest : public FormFixture {
 protected:
  void SetUp() override {
    SUMVERA_NEED_SIGNATURE_FIXTURES();
    const std::optional<std::string> gpgv = Fixtures().Verifier();
    if (!gpgv) GTEST_SKIP() << "gpgv is missing (Debian: gpgv; on Windows the shipped gpgv.exe)";
    form.FindSignatureVerifier = [gpgv] { return verify::Verifier{*gpgv, {Fixtures().Keyring()}}; };
  }

  // Copies the fixture `name` into the test's folder as `as`; the copy's full path.
  std::string Place(const std::string& name, const std::string& as) {
    const std::string to = dir.File(as);
    std::filesystem::create_directories(PathOf(to).parent_path());
    std::filesystem::copy_file(PathOf(Fixtures().File(name)), PathOf(to),
                               std::filesystem::copy_options::overwrite_existing);
    return to;
  }

  // The report's lines after the hash lines: what the signatures and the comparison added.
  std::vector<std::string> LinesAfterHashes() const {
    const std::vector<std::string> lines = ReportLines();
    auto at = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind(kHashLine, 0) == 0; });
    if (at != lines.end()) ++at;
    while (at != lines.end() && at->rfind(kShaLinePrefix, 0) == 0) ++at;
    return {at, lines.end()};
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes()) texts.push_back(box.text);
    return texts;
  }
};

std::string KeyLine(const std::string& key_name) {
  return "・署名の鍵：" + Grouped(Fixtures().Key(key_name).fingerprint);
}

TEST_F(SignatureCheckTest, TheFilesOwnSignatureBesideItGivesEachVerdict) {
  const auto& ed = Fixtures().Key("ed25519");
  struct Case {
    const char* what;
    std::string signature;  // the fixture put beside the file
    std::string name;       // the analysed file's name
    std::string ending;     // the signature's ending
    std::string verdict;
    std::string key_line;  // empty: none
    bool rejected;
  };
  const std::vector<Case> cases = {
      {"good, Ed25519, binary", "ed25519.sig", "file.bin", ".sig",
       "正しい署名です（" + ed.user_id + "）", KeyLine("ed25519"), false},
      {"good, RSA, armoured, a name with blanks and Japanese", "rsa.asc", "名前 の ファイル.iso",
       ".asc", "正しい署名です（" + Fixtures().Key("rsa").user_id + "）", KeyLine("rsa"), false},
      {"good by a subkey: the primary key's fingerprint", "subkey.sig", "-dash.bin", ".gpg",
       "正しい署名です（" + Fixtures().Key("subkey").user_id + "）", KeyLine("subkey"), false},
      {"the key has expired", "keyexpired.sig", "file.bin", ".sig",
       "正しい署名ですが、鍵の期限が切れています（" + Fixtures().Key("keyexpired").user_id + "）",
       KeyLine("keyexpired"), false},
      {"the signature has expired", "sigexpired.sig", "file.bin", ".sig",
       "署名の期限が切れています（" + Fixtures().Key("sigexpired").user_id + "）",
       KeyLine("sigexpired"), false},
      {"the key is revoked", "revoked.asc", "file.bin", ".asc",
       "鍵が失効しています！（" + Fixtures().Key("revoked").user_id + "）", KeyLine("revoked"),
       true},
      {"bad: a signature of other bytes", "bad.sig", "file.bin", ".sig", "署名が正しくありません！",
       KeyLine("ed25519"), true},
      {"no key in the keyring", "missing.sig", "file.bin", ".sig", "鍵がないため確かめられません",
       KeyLine("missing"), false},
      {"no signature at all", "notasig.sig", "file.bin", ".sig", "署名を読み取れません", "", false},
      {"larger than a signature file may be", "toolarge.asc", "file.bin", ".asc",
       "署名を読み取れません", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/" + c.name);
    Place(c.signature, "case/" + c.name + c.ending);
    boxes.clear();
    form.Edit1.Clear();
    form.AnalyzeFile(file);
    std::vector<std::string> expected{"・署名(" + c.name + ")：" + c.verdict};
    if (!c.key_line.empty()) expected.push_back(c.key_line);
    EXPECT_EQ(LinesAfterHashes(), expected);
    const std::vector<std::string> lines = ReportLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), kHashLine + DigestOf(ContentsOf(file))),
              lines.end())
        << "the reading that fed the verifier gave the file's own digest";
    EXPECT_EQ(Texts(),
              c.rejected ? std::vector<std::string>{kRejectedBox} : std::vector<std::string>{});
  }
}

TEST_F(SignatureCheckTest, WithoutAVerifierTheReportSaysSo) {
  form.FindSignatureVerifier = [] { return std::optional<verify::Verifier>(); };
  const std::string file = Place("file.bin", "file.bin");
  Place("ed25519.sig", "file.bin.sig");
  form.AnalyzeFile(file);
  EXPECT_EQ(
      LinesAfterHashes(),
      std::vector<std::string>{"・署名(file.bin)：署名を確かめられません（gpgv がありません）"});
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SignatureCheckTest, ABadFileSignatureKeepsTheComparisonLineButNotItsAgreeingBox) {
  const std::string file = Place("file.bin", "file.bin");
  Place("bad.asc", "file.bin.asc");
  form.Edit1.SetText(DigestOf(ContentsOf(file)));
  form.AnalyzeFile(file);
  EXPECT_EQ(LinesAfterHashes(),
            (std::vector<std::string>{"・署名(file.bin)：署名が正しくありません！",
                                      KeyLine("ed25519"), kMatchLine}));
  EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
  EXPECT_EQ(boxes.boxes()[0].caption, "警告");
}

TEST_F(SignatureCheckTest, AListsSignatureDecidesWhetherItsDigestIsTaken) {
  const auto& ed = Fixtures().Key("ed25519");
  const std::string good = "正しい署名です（" + ed.user_id + "）";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> placed;  // fixture, name in the folder
    std::string list;                                         // the list's name in the report
    std::string verdict;
    std::string key_line;
    bool filled;  // the field gets the list's digest, and the comparison agrees
  };
  const std::vector<Case> cases = {
      {"detached, binary, found in the folder",
       {{"SHA256SUMS", "SHA256SUMS"}, {"SHA256SUMS.sig", "SHA256SUMS.sig"}},
       "SHA256SUMS",
       good,
       KeyLine("ed25519"),
       true},
      {"detached, armoured, the .asc beside it",
       {{"SHA256SUMS", "SHA256SUMS"}, {"SHA256SUMS.asc", "SHA256SUMS.asc"}},
       "SHA256SUMS",
       good,
       KeyLine("ed25519"),
       true},
      {"changed after it was signed",
       {{"SHA256SUMS-changed", "SHA256SUMS"}, {"SHA256SUMS-changed.sig", "SHA256SUMS.sign"}},
       "SHA256SUMS",
       "署名が正しくありません！",
       KeyLine("ed25519"),
       false},
      {"signed by a revoked key",
       {{"SHA256SUMS-revoked", "SHA256SUMS"}, {"SHA256SUMS-revoked.sig", "SHA256SUMS.gpg"}},
       "SHA256SUMS",
       "鍵が失効しています！（" + Fixtures().Key("revoked").user_id + "）",
       KeyLine("revoked"),
       false},
      {"clear-signed", {{"CHECKSUM", "CHECKSUM"}}, "CHECKSUM", good, KeyLine("ed25519"), true},
      {"clear-signed, with unsigned lines of a wrong digest before and after the signed text",
       {{"CHECKSUM-added", "CHECKSUM"}},
       "CHECKSUM",
       good,
       KeyLine("ed25519"),
       true},
      {"clear-signed, its signed text changed",
       {{"CHECKSUM-bad", "CHECKSUM"}},
       "CHECKSUM",
       "署名が正しくありません！",
       KeyLine("ed25519"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/file.bin");
    for (const auto& [fixture, name] : c.placed) Place(fixture, "case/" + name);
    boxes.clear();
    form.Edit1.Clear();
    form.AnalyzeFile(file);
    std::vector<std::string> expected{"・署名(" + c.list + ")：" + c.verdict, c.key_line};
    if (c.filled) expected.push_back(kMatchLine);
    EXPECT_EQ(LinesAfterHashes(), expected);
    EXPECT_EQ(form.Edit1.Text().empty(), !c.filled) << "the field is filled from the list";
    EXPECT_EQ(Texts(), c.filled ? std::vector<std::string>{"ハッシュ値（MD5）が一致しました。"}
                                : std::vector<std::string>{kRejectedBox});
  }
}

TEST_F(SignatureCheckTest, BothTheListAndTheFileSignedGiveTheListsLinesFirst) {
  const std::string file = Place("file.bin", "file.bin");
  Place("SHA256SUMS", "SHA256SUMS");
  Place("SHA256SUMS.sig", "SHA256SUMS.sig");
  Place("rsa.sig", "file.bin.sig");
  form.AnalyzeFile(file);
  const auto& ed = Fixtures().Key("ed25519");
  const auto& rsa = Fixtures().Key("rsa");
  EXPECT_EQ(
      LinesAfterHashes(),
      (std::vector<std::string>{
          "・署名(SHA256SUMS)：正しい署名です（" + ed.user_id + "）", KeyLine("ed25519"),
          "・署名(file.bin)：正しい署名です（" + rsa.user_id + "）", KeyLine("rsa"), kMatchLine}));
}

TEST_F(SignatureCheckTest, ASignatureDroppedOntoTheFieldIsCheckedOverTheHashedFile) {
  const std::string file = Place("file.bin", "file.bin");
  form.Edit1.SetText("0123456789abcdef0123456789abcdef");
  form.AnalyzeFile(file);
  ASSERT_EQ(LastReportLine(), kMismatchLine);
  struct Case {
    const char* what;
    std::string fixture;
    std::string dropped_as;  // the name says nothing: the content tells a signature
    std::string verdict;
    bool rejected;
  };
  const std::vector<Case> cases = {
      {"binary, under a name of no signature's", "ed25519.sig", "signature.dat",
       "正しい署名です（" + Fixtures().Key("ed25519").user_id + "）", false},
      {"armoured, bad", "bad.asc", "release.txt", "署名が正しくありません！", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    const std::vector<std::string> before = ReportLines();
    ASSERT_TRUE(DropFiles(form.Edit1, {Place(c.fixture, "drops/" + c.dropped_as)}));
    std::vector<std::string> expected = before;
    expected.push_back("・署名(file.bin)：" + c.verdict);
    expected.push_back(KeyLine("ed25519"));
    EXPECT_EQ(ReportLines(), expected) << "appended, the comparison before them kept";
    EXPECT_EQ(form.Edit1.Text(), "0123456789abcdef0123456789abcdef") << "the field keeps its text";
    EXPECT_EQ(Texts(),
              c.rejected ? std::vector<std::string>{kRejectedBox} : std::vector<std::string>{});
    EXPECT_TRUE(form.Button1.Enabled());
  }
}

TEST_F(SignatureCheckTest, AListDroppedOntoTheFieldIsTakenOnlyWhenItsSignatureAllowsIt) {
  const std::string file = Place("file.bin", "file.bin");
  form.AnalyzeFile(file);
  ASSERT_TRUE(LinesAfterHashes().empty());
  const std::string good = "正しい署名です（" + Fixtures().Key("ed25519").user_id + "）";
  // Changed after signing: nothing goes into the field, and the report says why.
  Place("SHA256SUMS-changed", "drops/bad/SHA256SUMS");
  Place("SHA256SUMS-changed.sig", "drops/bad/SHA256SUMS.sig");
  boxes.clear();
  ASSERT_TRUE(DropFiles(form.Edit1, {dir.File("drops/bad/SHA256SUMS")}));
  EXPECT_EQ(form.Edit1.Text(), "");
  EXPECT_EQ(LinesAfterHashes(),
            (std::vector<std::string>{"・署名(SHA256SUMS)：署名が正しくありません！",
                                      KeyLine("ed25519")}));
  EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
  // Signed as it stands: its digest is taken and compared, after the signature's lines.
  Place("SHA256SUMS", "drops/good/SHA256SUMS");
  Place("SHA256SUMS.asc", "drops/good/SHA256SUMS.asc");
  boxes.clear();
  const std::vector<std::string> before = ReportLines();
  ASSERT_TRUE(DropFiles(form.Edit1, {dir.File("drops/good/SHA256SUMS")}));
  EXPECT_FALSE(form.Edit1.Text().empty());
  // The SHA-256 that the list's digest calls for, read anew, then the signature's lines after
  // it, then the comparison.
  const std::vector<std::string> after = ReportLines();
  ASSERT_EQ(after.size(), before.size() + 4);
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + before.size()), before);
  EXPECT_EQ(after[before.size()].rfind(kShaLinePrefix, 0), 0u) << after[before.size()];
  EXPECT_EQ(
      std::vector<std::string>(after.end() - 3, after.end()),
      (std::vector<std::string>{"・署名(SHA256SUMS)：" + good, KeyLine("ed25519"), kMatchLine}));
  // The bad list before it still stands against this file: no box says that all is well.
  EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
  // Once the file is analysed again, the good list alone decides.
  form.Edit1.Clear();
  form.AnalyzeFile(file);
  boxes.clear();
  ASSERT_TRUE(DropFiles(form.Edit1, {dir.File("drops/good/SHA256SUMS")}));
  EXPECT_EQ(LastReportLine(), kMatchLine);
  EXPECT_EQ(Texts(), std::vector<std::string>{"ハッシュ値（MD5）が一致しました。"});
}

TEST_F(SignatureCheckTest, CancelDuringASignedHashingLeavesNoVerdict) {
  const std::string big = SparseFile("big.bin", std::int64_t{512} << 20);
  Place("ed25519.sig", "big.bin.sig");
  WhileBusy([&] {
    if (!form.Button5.Enabled()) return false;
    Click(form.Button5);
    return true;
  });
  form.AnalyzeFile(big);
  EXPECT_EQ(LastReportLine(), kHashLine) << "no digest, and no signature line without a verdict";
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_TRUE(form.Button1.Enabled());
}

TEST_F(SignatureCheckTest, WithoutAVerifierAClearSignedListGivesOnlyWhatStandsWithinItsArmour) {
  form.FindSignatureVerifier = [] { return std::optional<verify::Verifier>(); };
  // Lines of a wrong digest before the armour and after the signature are never used.
  const std::string file = Place("file.bin", "file.bin");
  Place("CHECKSUM-added", "CHECKSUM");
  form.AnalyzeFile(file);
  EXPECT_EQ(LinesAfterHashes(),
            (std::vector<std::string>{
                "・署名(CHECKSUM)：署名を確かめられません（gpgv がありません）", kMatchLine}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"ハッシュ値（MD5）が一致しました。"});
}

TEST_F(SignatureCheckTest, AListDroppedWhileTheFileIsHashedHasItsLinesAfterTheHashLines) {
  const std::string big = SparseFile("big.bin", std::int64_t{64} << 20);
  Place("SHA256SUMS", "drops/SHA256SUMS");
  Place("SHA256SUMS.sig", "drops/SHA256SUMS.sig");
  bool dropped = false;
  WhileBusy([&] {
    if (!form.Button5.Enabled()) return false;
    dropped = DropFiles(form.Edit1, {dir.File("drops/SHA256SUMS")});
    return true;
  });
  form.AnalyzeFile(big);
  ASSERT_TRUE(dropped);
  // The signed list names another file: its line is never taken for the hashed file, and its
  // signature's lines still follow the hash line.
  const std::vector<std::string> lines = LinesAfterHashes();
  EXPECT_EQ(lines, (std::vector<std::string>{"・署名(SHA256SUMS)：正しい署名です（" +
                                                 Fixtures().Key("ed25519").user_id + "）",
                                             KeyLine("ed25519")}));
  EXPECT_EQ(form.Edit1.Text(), "");
  const std::vector<std::string> report = ReportLines();
  EXPECT_NE(std::find(report.begin(), report.end(), kHashLine + DigestOf(ContentsOf(big))),
            report.end())
      << "the hash line stays whole";
}

}  // namespace
