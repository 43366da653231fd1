// SHA digests on the real window: the digest's length says which hash it is, the same reading
// computes that hash beside MD5 and reports it on a line of its own, and the comparison, Compare
// and a checksum file dropped onto the field use it; Compare computes a hash that is not at hand,
// with the bar and Cancel as during an analysis.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FormFixture.h"

namespace {

// The digests of "abc".
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";
const std::string kSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kSha512 =
    "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
    "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";

const std::string kMd5Line = "・ハッシュ値(MD5)：" + kMd5;
const std::string kMatchLine = "・比較結果：ハッシュ値が一致しました！";
const std::string kMismatchLine = "・比較結果：ハッシュ値が一致しません！";

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// `digest` with its last digit changed.
std::string Altered(std::string digest) {
  digest.back() = digest.back() == '0' ? '1' : '0';
  return digest;
}

struct ShaCase {
  const char* name;  // as the report line names the hash
  std::string digest;
};

const ShaCase kShaCases[] = {{"SHA-1", kSha1}, {"SHA-256", kSha256}, {"SHA-512", kSha512}};

std::string ShaLine(const ShaCase& c, const std::string& digest) {
  return std::string("・ハッシュ値(") + c.name + ")：" + digest;
}

class ShaDigestTest : public FormFixture {
 protected:
  ~ShaDigestTest() override {
    CurrentDigest.clear();
    CurrentShaDigests.clear();
  }

  // The report's lines from the MD5 line on.
  std::vector<std::string> LinesFromTheDigest() const {
    const std::vector<std::string> lines = ReportLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind("・ハッシュ値(MD5)：", 0) == 0)
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(i),
                                        lines.end());
    return {};
  }
};

TEST_F(ShaDigestTest, AShaDigestInTheFieldGetsItsLineAfterMd5AndDecidesTheComparison) {
  const std::string file = dir.Write("abc.iso", "abc");
  for (const ShaCase& c : kShaCases) {
    for (const std::string& expected : {c.digest, Upper(c.digest), Altered(c.digest)}) {
      SCOPED_TRACE(expected);
      boxes.clear();
      form.Edit1.SetText(expected);
      form.AnalyzeFile(file);
      const bool equal = expected != Altered(c.digest);
      EXPECT_EQ(LinesFromTheDigest(),
                (std::vector<std::string>{kMd5Line, ShaLine(c, c.digest),
                                          equal ? kMatchLine : kMismatchLine}));
      EXPECT_EQ(CurrentDigest, kMd5) << "MD5 is computed and kept as always";
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].text,
                equal ? "ハッシュ値（MD5）が一致しました。" : "ハッシュ値（MD5）が一致しません。");
      EXPECT_EQ(boxes.boxes()[0].caption, equal ? "情報" : "警告");
      EXPECT_EQ(EnabledButtons(), "1111010");
    }
  }
  // An MD5 digest, or a text that is no digest, is compared with MD5 alone, without a further line.
  form.Edit1.SetText(kMd5);
  form.AnalyzeFile(file);
  EXPECT_EQ(LinesFromTheDigest(), (std::vector<std::string>{kMd5Line, kMatchLine}));
  form.Edit1.SetText(kSha256 + "0");
  form.AnalyzeFile(file);
  EXPECT_EQ(LinesFromTheDigest(), (std::vector<std::string>{kMd5Line, kMismatchLine}));
  EXPECT_TRUE(CurrentShaDigests.empty());
}

TEST_F(ShaDigestTest, AShaListBesideTheFileIsFoundAndItsHashComputedInTheSameReading) {
  const std::string file = dir.Write("image.iso", "abc");
  dir.Write("SHA256SUMS",
            kSha1 + kSha1.substr(0, 24) + "  other.iso\n" + kSha256 + "  image.iso\n");
  form.AnalyzeFile(file);
  EXPECT_EQ(form.Edit1.Text(), kSha256);
  EXPECT_EQ(LinesFromTheDigest(),
            (std::vector<std::string>{kMd5Line, ShaLine(kShaCases[1], kSha256), kMatchLine}));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].type, TMsgDlgType::mtInformation);

  // An MD5 companion comes first, as it always did.
  dir.Write("image.iso.md5", kMd5 + "  image.iso\n");
  form.Edit1.Clear();
  form.AnalyzeFile(file);
  EXPECT_EQ(form.Edit1.Text(), kMd5);
  EXPECT_EQ(LinesFromTheDigest(), (std::vector<std::string>{kMd5Line, kMatchLine}));
}

TEST_F(ShaDigestTest, CompareComputesAHashThatIsNotAtHandThenCompares) {
  // Large enough for progress steps: the bar moves and Cancel is enabled while it is read again.
  const std::string data(std::size_t{3} << 20, 'x');
  const std::string file = dir.Write("data.bin", data);
  form.AnalyzeFile(file);
  const std::string md5 = CurrentDigest;
  ASSERT_EQ(md5.size(), 32u);
  const std::vector<std::string> after_analysis = ReportLines();

  // The SHA-256 of three MiB of 'x', found with the form itself and then checked by a second
  // Compare against a digest that differs in its last digit.
  form.Edit1.SetText(std::string(64, '0'));
  ASSERT_TRUE(form.Button7.Enabled());
  std::string while_hashing;
  int positions_seen = 0;
  const EventTurnProbe probe([&] {
    if (!form.Button5.Enabled()) return;
    while_hashing = EnabledButtons();
    if (form.ProgressBar1.Position() > 0) ++positions_seen;
  });
  Click(form.Button7);
  EXPECT_EQ(while_hashing, "0000100") << "Cancel alone while the file is read again";
  EXPECT_GT(positions_seen, 0) << "the bar moved";
  ASSERT_EQ(CurrentShaDigests.count(digest::HashKind::kSha256), 1u);
  const std::string sha256 = CurrentShaDigests[digest::HashKind::kSha256];
  EXPECT_EQ(sha256.size(), 64u);
  std::vector<std::string> expected = after_analysis;
  expected.push_back(ShaLine(kShaCases[1], sha256));
  expected.push_back(kMismatchLine);
  EXPECT_EQ(ReportLines(), expected);
  EXPECT_EQ(CurrentDigest, md5);
  EXPECT_EQ(form.ProgressBar1.Position(), 0);
  EXPECT_EQ(EnabledButtons(), "1111011");

  // At hand now: the comparison alone, its line in place of the earlier result.
  boxes.clear();
  form.Edit1.SetText(Upper(sha256));
  Click(form.Button7);
  expected.back() = kMatchLine;
  EXPECT_EQ(ReportLines(), expected);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].type, TMsgDlgType::mtInformation);

  // Another hash: its line follows the result, then its own result.
  form.Edit1.SetText(std::string(40, 'f'));
  Click(form.Button7);
  ASSERT_EQ(CurrentShaDigests.count(digest::HashKind::kSha1), 1u);
  expected.push_back(ShaLine(kShaCases[0], CurrentShaDigests[digest::HashKind::kSha1]));
  expected.push_back(kMismatchLine);
  EXPECT_EQ(ReportLines(), expected);
}

TEST_F(ShaDigestTest, CancelWhileCompareReadsAgainLeavesAnEmptyLineAndNoComparison) {
  const std::string file = SparseFile("big.img", std::int64_t{256} << 20);
  form.AnalyzeFile(file);
  ASSERT_FALSE(CurrentDigest.empty());
  const std::string md5 = CurrentDigest;
  boxes.clear();
  form.Edit1.SetText(kSha512);
  bool seen_busy_cursor = false;
  WhileBusy([&] {
    if (!form.Button5.Enabled()) return false;
    seen_busy_cursor = ShowsBusyCursor(form.Memo1);
    Click(form.Button5);
    return true;
  });
  Click(form.Button7);
  EXPECT_TRUE(seen_busy_cursor);
  EXPECT_FALSE(ShowsBusyCursor(form.Memo1));
  EXPECT_EQ(LastReportLine(), "・ハッシュ値(SHA-512)：");
  EXPECT_TRUE(boxes.boxes().empty()) << "no comparison after a cancelled hashing";
  EXPECT_TRUE(CurrentShaDigests.empty());
  EXPECT_EQ(CurrentDigest, md5);
  EXPECT_EQ(EnabledButtons(), "1111011");
  EXPECT_TRUE(HasFocus(form.Button7)) << "the focus goes back to Compare";

  // Compare again: the line of the cancelled hashing gives way to the new one.
  WhileBusy([] { return true; });  // nothing to do any more
  const std::size_t lines_before = ReportLines().size();
  Click(form.Button7);
  EXPECT_EQ(ReportLines().size(), lines_before + 1);
  EXPECT_EQ(ReportLines()[lines_before - 1].rfind("・ハッシュ値(SHA-512)：", 0), 0u);
  EXPECT_EQ(ReportLines()[lines_before - 1].size(),
            std::string("・ハッシュ値(SHA-512)：").size() + 128);
  EXPECT_EQ(LastReportLine(), kMismatchLine);
}

TEST_F(ShaDigestTest, AChecksumFileDroppedOntoTheFieldComputesTheHashItNeeds) {
  const std::string file = dir.Write("abc.iso", "abc");
  form.AnalyzeFile(file);
  boxes.clear();
  const std::string sums = dir.Write("abc.iso.sha512", kSha512 + "  abc.iso\n");
  ASSERT_TRUE(DropFiles(form.Edit1, {sums}));
  EXPECT_EQ(form.Edit1.Text(), kSha512);
  EXPECT_EQ(LinesFromTheDigest(),
            (std::vector<std::string>{kMd5Line, ShaLine(kShaCases[2], kSha512), kMatchLine}));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].type, TMsgDlgType::mtInformation);
}

TEST_F(ShaDigestTest, AFileGoneSinceItsAnalysisGivesAnEmptyLineAsInAnAnalysis) {
  const std::string file = dir.Write("abc.iso", "abc");
  form.AnalyzeFile(file);
  boxes.clear();
  std::filesystem::remove(file);
  form.Edit1.SetText(kSha1);
  Click(form.Button7);
  EXPECT_EQ(LinesFromTheDigest(), (std::vector<std::string>{kMd5Line, "・ハッシュ値(SHA-1)："}));
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(EnabledButtons(), "1111011");
}

}  // namespace
