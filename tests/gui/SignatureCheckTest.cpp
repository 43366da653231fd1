// OpenPGP signatures on the real window, checked by the real gpgv with keys and signatures that
// GnuPG made for the test: the file's own signature beside it, a checksum list's (detached or
// clear-signed), and a signature dropped onto the field; each verdict as the report words it.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FinishedHeadStart.h"
#include "FormFixture.h"
#include "SignatureFixtures.h"
#include "TestData.h"
#include "analysis/SignatureReport.h"

namespace {

// Serves both as the prefix that finds the MD5 line and, by itself, as the whole line after a
// cancelled hashing.
const std::string kHashLine = "・ハッシュ値(MD5)：";
const std::string kShaLinePrefix = "・ハッシュ値(SHA-256)：";
const std::string kMatchLine = "・比較結果：ハッシュ値が一致しました！";
const std::string kMismatchLine = "・比較結果：ハッシュ値が一致しません！";
// The box has these words for a revoked key too, although the verdict line in the report then
// reads differently.
const std::string kRejectedBox = "署名が正しくありません！";

// Uses the program's own grouping, so these tests check which fingerprint is reported, not how its
// digits are grouped.
std::string Grouped(const std::string& hex) {
  return analysis::GroupedKey(hex);
}

class SignatureCheckTest : public FormFixture {
 protected:
  void SetUp() override {
    SUMVERA_NEED_SIGNATURE_FIXTURES();
    const std::optional<std::string> gpgv = Fixtures().Verifier();
    if (!gpgv) GTEST_SKIP() << "gpgv is missing (Debian: gpgv; on Windows the shipped gpgv.exe)";
    form.FindSignatureVerifier = [gpgv] {
      return verify::Verifier{*gpgv, {Fixtures().Keyring()}, nullptr};
    };
  }

  // Copies the fixture `name` into the test's folder as `as`; the copy's full path.
  std::string Place(const std::string& name, const std::string& as) {
    const std::string to = dir.File(as);
    // `as` may name subfolders, as in "case/file.bin", which have to exist before the copy.
    std::filesystem::create_directories(PathOf(to).parent_path());
    // Overwriting lets a later case reuse a name that an earlier one has placed.
    std::filesystem::copy_file(PathOf(Fixtures().File(name)), PathOf(to),
                               std::filesystem::copy_options::overwrite_existing);
    return to;
  }

  // The report's lines after the hash lines: what the signatures and the comparison added.
  std::vector<std::string> LinesAfterHashes() const {
    // Works on a copy of the report. With the lines MD5, SHA-256, signature, key and comparison,
    // the result is the last three. An empty result can also mean that there is no MD5 line.
    const std::vector<std::string> lines = ReportLines();
    auto at = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind(kHashLine, 0) == 0; });
    // Steps over the MD5 line itself. The check matters because the end iterator must not be
    // advanced; the loop after it then passes any SHA-256 lines that follow directly.
    if (at != lines.end()) ++at;
    while (at != lines.end() && at->rfind(kShaLinePrefix, 0) == 0) ++at;
    return {at, lines.end()};
  }

  // The texts of the boxes recorded since the last clear, in order. Comparing the whole list also
  // catches a box too many.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes()) texts.push_back(box.text);
    return texts;
  }
};

// The fixture key's fingerprint as the report shows it. For the subkey case this is the primary
// key's, not that of the subkey that signed.
std::string KeyLine(const std::string& key_name) {
  return "・署名の鍵：" + Grouped(Fixtures().Key(key_name).fingerprint);
}

const std::string kReplaced = "\xEF\xBF\xBD";  // U+FFFD
const std::string kChangedBox = "ファイルが変わっています。もう一度ドロップして下さい。";
const std::string kAgreeingBox = "ハッシュ値（MD5）が一致しました。";

std::string NoKeyLine() {
  return "・署名(file.bin)：鍵がないため確かめられません";
}

// Every case signs or fails to sign the same file.bin, so the verdict depends on the signature
// placed beside it and the key behind it.
TEST_F(SignatureCheckTest, TheFilesOwnSignatureBesideItGivesEachVerdict) {
  const auto& ed = Fixtures().Key("ed25519");
  struct Case {
    const char* what;
    std::string signature;  // the fixture put beside the file
    std::string name;       // the analysed file's name
    std::string ending;     // the signature's ending
    std::string verdict;
    std::string key_line;  // empty: none
    // True for a bad signature and a revoked key, which bring up the warning box. Expired, unknown
    // and unreadable ones are reported in the text alone.
    bool rejected;
  };
  // A missing key still has its key line, since the fingerprint is expected even when the keyring
  // lacks the key. The two unreadable signatures have none. The names also vary on purpose:
  // blanks, Japanese characters and a leading dash must all reach the verifier intact.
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
    // Empties the folder between cases. Otherwise a signature left under the same file name with
    // another ending, such as file.bin.sig beside file.bin.asc, could be picked up instead.
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/" + c.name);
    Place(c.signature, "case/" + c.name + c.ending);
    boxes.clear();
    // With an empty field there is nothing to compare, so the lines after the hashes are the
    // signature's alone.
    form.Edit1.Clear();
    form.AnalyzeFile(file);
    std::vector<std::string> expected{"・署名(" + c.name + ")：" + c.verdict};
    if (!c.key_line.empty()) expected.push_back(c.key_line);
    EXPECT_EQ(LinesAfterHashes(), expected);
    const std::vector<std::string> lines = ReportLines();
    // The digest is worked out separately from the file's contents, so feeding the verifier must
    // not lose or repeat bytes of the MD5 reading.
    EXPECT_NE(std::find(lines.begin(), lines.end(), kHashLine + DigestOf(ContentsOf(file))),
              lines.end())
        << "the reading that fed the verifier gave the file's own digest";
    EXPECT_EQ(Texts(),
              c.rejected ? std::vector<std::string>{kRejectedBox} : std::vector<std::string>{});
  }
}

TEST_F(SignatureCheckTest, ACommandLineFilesSignatureIsCheckedOverTheBytesThatItsDigestDescribes) {
  // The head start reads the file to its end; then other bytes take its place with its size and
  // last-write time, so that the analysis goes on with the head start's digest. The verdict must
  // be of those very bytes: the ones the head start kept, or, when it kept none, the file read
  // again from its first byte, with the new bytes' own digest.
  const std::string good = "正しい署名です（" + Fixtures().Key("ed25519").user_id + "）";
  struct Case {
    const char* what;
    bool kept;
  };
  for (const Case& c : {Case{"kept by the head start", true},
                        Case{"not kept: read again from the first byte", false}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/file.bin");
    Place("ed25519.sig", "case/file.bin.sig");
    const std::string original = ContentsOf(file);
    digest::HeadStartKeep keep;
    if (c.kept) keep.wanted = [](const std::string&) { return true; };
    CommandLineHeadStart = FinishedHeadStart(file, keep);
    std::string other = original;
    other[other.size() / 2] = static_cast<char>(other[other.size() / 2] ^ 1);
    const std::string replacement = dir.Write("case/replacement.bin", other);
    std::filesystem::last_write_time(PathOf(replacement),
                                     std::filesystem::last_write_time(PathOf(file)));
    std::filesystem::rename(PathOf(replacement), PathOf(file));

    boxes.clear();
    form.Memo1.Clear();
    form.Edit1.Clear();
    ProgramArguments = {"sumvera", file};
    form.Tag = 0;
    form.FormActivate();
    EXPECT_EQ(CommandLineHeadStart, nullptr) << "the analysis takes the head start";
    const std::vector<std::string> lines = ReportLines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), kHashLine + DigestOf(c.kept ? original : other)),
        lines.end())
        << form.Memo1.Text();
    EXPECT_EQ(LinesAfterHashes(),
              (std::vector<std::string>{
                  "・署名(file.bin)：" + (c.kept ? good : "署名が正しくありません！"),
                  KeyLine("ed25519")}));
    EXPECT_EQ(Texts(),
              c.kept ? std::vector<std::string>{} : std::vector<std::string>{kRejectedBox});
  }
}

TEST_F(SignatureCheckTest, WithoutAVerifierTheReportSaysSo) {
  // Replaces the function set in SetUp; an empty optional stands for a machine without gpgv.
  form.FindSignatureVerifier = [] { return std::optional<verify::Verifier>(); };
  const std::string file = Place("file.bin", "file.bin");
  Place("ed25519.sig", "file.bin.sig");
  form.AnalyzeFile(file);
  // One line and no key line: nothing has read the signature, so no fingerprint is known. This is
  // a notice, not a rejection, hence no box.
  EXPECT_EQ(
      LinesAfterHashes(),
      std::vector<std::string>{"・署名(file.bin)：署名を確かめられません（gpgv がありません）"});
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SignatureCheckTest, ABadFileSignatureKeepsTheComparisonLineButNotItsAgreeingBox) {
  const std::string file = Place("file.bin", "file.bin");
  Place("bad.asc", "file.bin.asc");
  // The file's true digest, so the comparison agrees and would by itself bring up the agreeing
  // box.
  form.Edit1.SetText(DigestOf(ContentsOf(file)));
  form.AnalyzeFile(file);
  EXPECT_EQ(LinesAfterHashes(),
            (std::vector<std::string>{"・署名(file.bin)：署名が正しくありません！",
                                      KeyLine("ed25519"), kMatchLine}));
  // Exactly one box: the rejection takes the place of the agreeing box, while the report keeps
  // both results.
  EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
  EXPECT_EQ(boxes.boxes()[0].caption, "警告");
}

// Here the signature covers the checksum list, not the file. A good one lets the list's digest
// into the field; a bad or revoked one keeps it out, and then no comparison follows.
TEST_F(SignatureCheckTest, AListsSignatureDecidesWhetherItsDigestIsTaken) {
  const auto& ed = Fixtures().Key("ed25519");
  const std::string good = "正しい署名です（" + ed.user_id + "）";
  struct Case {
    const char* what;
    // Fixtures are renamed when placed: "SHA256SUMS-changed" has to be called SHA256SUMS in the
    // folder to be found as a list, and its signature takes the list's name plus an ending.
    std::vector<std::pair<std::string, std::string>> placed;  // fixture, name in the folder
    std::string list;                                         // the list's name in the report
    std::string verdict;
    std::string key_line;
    // Drives three checks at once: the comparison line, the content of the field and which box
    // appears.
    bool filled;  // the field gets the list's digest, and the comparison agrees
  };
  // The endings .sig, .asc, .sign and .gpg each occur once among the detached signatures. In the
  // case with unsigned lines, the agreeing comparison proves that the digest came from the signed
  // text, as the added lines hold a wrong one.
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
    // A list or signature of the previous case must not be found beside the file again.
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/file.bin");
    for (const auto& [fixture, name] : c.placed) Place(fixture, "case/" + name);
    boxes.clear();
    // The last case may have filled the field. Its digest would then be compared even where the
    // present list is refused.
    form.Edit1.Clear();
    form.AnalyzeFile(file);
    std::vector<std::string> expected{"・署名(" + c.list + ")：" + c.verdict, c.key_line};
    // A refused list ends with the key line; the file's hash is still reported, but there is no
    // digest to compare it with.
    if (c.filled) expected.push_back(kMatchLine);
    EXPECT_EQ(LinesAfterHashes(), expected);
    EXPECT_EQ(form.Edit1.Text().empty(), !c.filled) << "the field is filled from the list";
    // The agreeing box names MD5 even when the list's digest is a SHA-256; the wording is the same
    // for either hash.
    EXPECT_EQ(Texts(), c.filled ? std::vector<std::string>{"ハッシュ値（MD5）が一致しました。"}
                                : std::vector<std::string>{kRejectedBox});
  }
}

// The list and the file are signed by different keys, so swapped or mixed-up lines would show. The
// comparison comes after both.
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
  // Once the report is cleared it describes no file: a signature has nothing to be checked over.
  Click(form.Button1);
  const std::vector<std::string> cleared = ReportLines();
  boxes.clear();
  ASSERT_TRUE(DropFiles(form.Edit1, {Place("ed25519.sig", "drops/again.sig")}));
  EXPECT_EQ(ReportLines(), cleared);
  EXPECT_TRUE(boxes.boxes().empty());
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
  // 512 MiB, so that the hashing lasts long enough for Cancel to be clicked while it runs.
  const std::string big = SparseFile("big.bin", std::int64_t{512} << 20);
  // Made for file.bin, so a check carried through to the end would reject it. The missing line and
  // box show that no verdict was given.
  Place("ed25519.sig", "big.bin.sig");
  // Has to be set up before AnalyzeFile, which returns only when the hashing has ended. The
  // function returns false until Cancel is enabled, then clicks it and returns true to say it is
  // done.
  WhileBusy([&] {
    if (!form.Button5.Enabled()) return false;
    Click(form.Button5);
    return true;
  });
  form.AnalyzeFile(big);
  // Equality with the bare prefix checks two things: the digest is empty, and no signature line
  // follows.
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
  // Without a verifier the list is still used, unlike one whose signature was found bad: the
  // report says that it could not be checked, and the comparison goes ahead. The agreement shows
  // that the right digest was taken.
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

TEST_F(SignatureCheckTest, EverySignatureInTheFilesSignatureFileCountsInEitherOrder) {
  // A signature by a key the user lacks before the publisher's, now bad, hides nothing; nor does
  // the same in one armour.
  const std::vector<std::string> missing_then_bad = {NoKeyLine(), KeyLine("missing"),
                                                     "・署名(file.bin)：署名が正しくありません！",
                                                     KeyLine("ed25519")};
  const std::vector<std::string> bad_first = {"・署名(file.bin)：署名が正しくありません！",
                                              KeyLine("ed25519")};
  const struct {
    const char* fixture;
    const char* ending;
    std::vector<std::string> lines;
  } cases[] = {
      {"missing-bad.sig", ".sig", missing_then_bad},
      {"missing-bad.asc", ".asc", missing_then_bad},
      {"bad-missing.sig", ".gpg", bad_first},
      {"bad-missing.asc", ".asc", bad_first},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/file.bin");
    Place(c.fixture, std::string("case/file.bin") + c.ending);
    boxes.clear();
    form.Edit1.SetText(DigestOf(ContentsOf(file)));
    form.AnalyzeFile(file);
    std::vector<std::string> expected = c.lines;
    expected.push_back(kMatchLine);
    EXPECT_EQ(LinesAfterHashes(), expected);
    EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox}) << "never the agreeing box";
  }
}

TEST_F(SignatureCheckTest, EverySignatureFileBesideTheFileIsCheckedAndTheSameSignatureOnce) {
  const std::string good =
      "・署名(file.bin)：正しい署名です（" + Fixtures().Key("ed25519").user_id + "）";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> placed;  // fixture, ending
    std::vector<std::string> lines;
    bool rejected;
  } cases[] = {
      {"a good .sig does not hide a bad .gpg",
       {{"ed25519.sig", ".sig"}, {"bad.sig", ".gpg"}},
       {good, KeyLine("ed25519"), "・署名(file.bin)：署名が正しくありません！", KeyLine("ed25519")},
       true},
      {"a missing key's .sig does not hide a bad .asc",
       {{"missing.sig", ".sig"}, {"bad.asc", ".asc"}},
       {NoKeyLine(), KeyLine("missing"), "・署名(file.bin)：署名が正しくありません！",
        KeyLine("ed25519")},
       true},
      {"one signature, binary and armoured: one pair of lines",
       {{"ed25519.sig", ".sig"}, {"ed25519-armoured.asc", ".asc"}},
       {good, KeyLine("ed25519")},
       false},
      {"an unreadable .sig before a good .asc",
       {{"notasig.sig", ".sig"}, {"rsa.asc", ".asc"}},
       {"・署名(file.bin)：署名を読み取れません",
        "・署名(file.bin)：正しい署名です（" + Fixtures().Key("rsa").user_id + "）",
        KeyLine("rsa")},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/file.bin");
    for (const auto& [fixture, ending] : c.placed) Place(fixture, "case/file.bin" + ending);
    boxes.clear();
    form.Edit1.Clear();
    form.AnalyzeFile(file);
    EXPECT_EQ(LinesAfterHashes(), c.lines);
    EXPECT_EQ(Texts(),
              c.rejected ? std::vector<std::string>{kRejectedBox} : std::vector<std::string>{});
  }
}

TEST_F(SignatureCheckTest, AUserIdWritesNoReportLineOfItsOwn) {
  // Its user ID holds LF, a forged key line, CR, U+2029 and a right-to-left override.
  const std::string file = Place("file.bin", "file.bin");
  Place("evil.sig", "file.bin.sig");
  form.AnalyzeFile(file);
  const std::string shown =
      "Evil Mirror" + kReplaced + "・署名の鍵：0000 1111 2222 3333 4444 5555 6666 7777 8888 9999" +
      kReplaced + " x" + kReplaced + " y" + kReplaced + " z <evil@example.org>";
  EXPECT_EQ(LinesAfterHashes(),
            (std::vector<std::string>{"・署名(file.bin)：正しい署名です（" + shown + "）",
                                      KeyLine("evil")}));
  for (const std::string& line : ReportLines())
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
}

TEST_F(SignatureCheckTest, EverySignatureOfAListCountsAndNoneHidesAnother) {
  const std::string good = "正しい署名です（" + Fixtures().Key("ed25519").user_id + "）";
  const std::string sums = ContentsOf(Fixtures().File("SHA256SUMS"));
  const std::string clear = ContentsOf(Fixtures().File("CHECKSUM"));
  struct Case {
    const char* what;
    std::string list_name;
    std::string list;                                         // the list's bytes
    std::vector<std::pair<std::string, std::string>> placed;  // fixture, name beside it ("" empty)
    std::vector<std::string> lines;
    bool filled;
  };
  const std::vector<Case> cases = {
      {"an empty .sign before a bad .gpg",
       "SHA256SUMS",
       ContentsOf(Fixtures().File("SHA256SUMS-changed")),
       {{"", "SHA256SUMS.sign"}, {"SHA256SUMS-changed.sig", "SHA256SUMS.gpg"}},
       {"・署名(SHA256SUMS)：署名を読み取れません", "・署名(SHA256SUMS)：署名が正しくありません！",
        KeyLine("ed25519")},
       false},
      {"a clear-signed block appended to a list does not hide the signature beside it",
       "SHA256SUMS",
       sums + clear,
       {{"SHA256SUMS.sig", "SHA256SUMS.sig"}},
       {"・署名(SHA256SUMS)：" + good, KeyLine("ed25519"),
        "・署名(SHA256SUMS)：署名が正しくありません！", KeyLine("ed25519")},
       false},
      {"two signatures in one clear-signed armour, its text changed",
       "CHECKSUM",
       ContentsOf(Fixtures().File("CHECKSUM-two-bad")),
       {},
       {"・署名(CHECKSUM)：鍵がないため確かめられません", KeyLine("missing"),
        "・署名(CHECKSUM)：署名が正しくありません！", KeyLine("ed25519")},
       false},
      {"two signatures in one clear-signed armour, one good",
       "CHECKSUM",
       ContentsOf(Fixtures().File("CHECKSUM-two")),
       {},
       {"・署名(CHECKSUM)：鍵がないため確かめられません", KeyLine("missing"),
        "・署名(CHECKSUM)：" + good, KeyLine("ed25519")},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(PathOf(dir.File("case")));
    const std::string file = Place("file.bin", "case/file.bin");
    dir.Write("case/" + c.list_name, c.list);
    for (const auto& [fixture, name] : c.placed) {
      if (fixture.empty()) {
        dir.Write("case/" + name, "");
      } else {
        Place(fixture, "case/" + name);
      }
    }
    boxes.clear();
    form.Edit1.Clear();
    form.AnalyzeFile(file);
    std::vector<std::string> expected = c.lines;
    if (c.filled) expected.push_back(kMatchLine);
    EXPECT_EQ(LinesAfterHashes(), expected);
    EXPECT_EQ(form.Edit1.Text().empty(), !c.filled);
    EXPECT_EQ(Texts(), c.filled ? std::vector<std::string>{kAgreeingBox}
                                : std::vector<std::string>{kRejectedBox});
  }
}

TEST_F(SignatureCheckTest, ARejectionLastsUntilAnotherFileIsAnalysed) {
  const std::string file = Place("file.bin", "file.bin");
  Place("bad.asc", "file.bin.asc");
  form.AnalyzeFile(file);
  ASSERT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
  // Compare with the right digest typed in: the line says so, the box stays a warning.
  boxes.clear();
  form.Edit1.SetText(DigestOf(ContentsOf(file)));
  Click(form.Button7);
  EXPECT_EQ(LastReportLine(), kMatchLine);
  EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
  // A good signed list dropped onto the field: its digest agrees, and still no agreeing box.
  Place("SHA256SUMS", "drops/SHA256SUMS");
  Place("SHA256SUMS.sig", "drops/SHA256SUMS.sig");
  boxes.clear();
  ASSERT_TRUE(DropFiles(form.Edit1, {dir.File("drops/SHA256SUMS")}));
  EXPECT_EQ(LastReportLine(), kMatchLine);
  EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
  // A good signature dropped onto the field does not lift it either.
  boxes.clear();
  ASSERT_TRUE(DropFiles(form.Edit1, {Place("ed25519.sig", "drops/good.sig")}));
  boxes.clear();
  Click(form.Button7);
  EXPECT_EQ(LastReportLine(), kMatchLine);
  EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
  // Another file, unsigned: the agreeing box comes again.
  const std::string other = Place("file.bin", "other/file.bin");
  boxes.clear();
  form.AnalyzeFile(other);
  EXPECT_EQ(LastReportLine(), kMatchLine);
  EXPECT_EQ(Texts(), std::vector<std::string>{kAgreeingBox});
}

TEST_F(SignatureCheckTest, ASignedCompanionGivesOnlyTheLineThatNamesTheFile) {
  // The publisher's signed companion of another release, renamed for this one: its only line
  // names the other release's file.
  const std::string file = Place("file.bin", "tool-1.1.bin");
  Place("SHA256SUMS", "tool-1.1.bin.md5");
  Place("SHA256SUMS.sig", "tool-1.1.bin.md5.sig");
  form.AnalyzeFile(file);
  EXPECT_EQ(form.Edit1.Text(), "") << "the other release's digest is not taken";
  EXPECT_EQ(LinesAfterHashes(),
            (std::vector<std::string>{"・署名(tool-1.1.bin.md5)：正しい署名です（" +
                                          Fixtures().Key("ed25519").user_id + "）",
                                      KeyLine("ed25519")}));
  EXPECT_TRUE(boxes.boxes().empty());
  // Unsigned, a companion still gives its first line.
  std::filesystem::remove(PathOf(dir.File("tool-1.1.bin.md5.sig")));
  form.AnalyzeFile(file);
  EXPECT_FALSE(form.Edit1.Text().empty());
  EXPECT_EQ(LastReportLine(), kMatchLine);
}

TEST_F(SignatureCheckTest, AFileChangedSinceItsDigestGetsNoVerdictAndNoShaDigest) {
  const std::string file = Place("file.bin", "file.bin");
  form.AnalyzeFile(file);
  // Other bytes now stand under the name whose digest the report holds.
  dir.Write("file.bin", ContentsOf(file) + "x");
  boxes.clear();
  ASSERT_TRUE(DropFiles(form.Edit1, {Place("ed25519.sig", "drops/file.bin.sig")}));
  EXPECT_EQ(LinesAfterHashes(),
            std::vector<std::string>{"・署名(file.bin)：ファイルが変わったため確かめられません"});
  EXPECT_EQ(Texts(), std::vector<std::string>{kChangedBox});
  EXPECT_EQ(boxes.boxes()[0].caption, "警告");
  // A SHA-256 digest asked for now: no line and no comparison.
  const std::vector<std::string> before = ReportLines();
  boxes.clear();
  form.Edit1.SetText(std::string(64, 'a'));
  Click(form.Button7);
  EXPECT_EQ(ReportLines(), before);
  EXPECT_EQ(Texts(), std::vector<std::string>{kChangedBox});
  EXPECT_TRUE(form.Button1.Enabled());
}

}  // namespace
