// Checksum lists on the real window: a list dropped onto the entry field gives the line of the
// file hashed (or being hashed), and an analysis finds a list beside the file when no companion
// checksum file is there.

#include <filesystem>
#include <map>
#include <string>

#include "FormFixture.h"
#include "TestData.h"
#include "platform/FileSystem.h"

namespace {

// Checks which line of a checksum list ends up in Edit1, and what the comparison with the current
// digest then reports. The first two tests drop a list on the field, after a hashing and in the
// middle of one; the third lets AnalyzeFile search the file's folder. The small files hold "abc",
// so kAbcDigest is the matching digest, while kOther and kThird stand on lines for other files.
// The text of Edit1, the last report line and the recorded boxes must agree in each case.
const std::string kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";  // md5sum of "abc"
const std::string kAbcUpper = "900150983CD24FB0D6963F7D28E17F72";
const std::string kOther = "fedcba9876543210fedcba9876543210";
const std::string kThird = "00112233445566778899aabbccddeeff";
const std::string kHashLine = "・ハッシュ値(MD5)：";
const std::string kMatchLine = "・比較結果：ハッシュ値が一致しました！";
const std::string kMismatchLine = "・比較結果：ハッシュ値が一致しません！";
const std::string kMatchBox = "ハッシュ値（MD5）が一致しました。";
const std::string kMismatchBox = "ハッシュ値（MD5）が一致しません。";

class ChecksumListTest : public FormFixture {};

TEST_F(ChecksumListTest, DroppedListGivesTheLineOfTheHashedFile) {
  form.AnalyzeFile(dir.Write("data.bin", "abc"));
  std::filesystem::create_directory(dir.File("lists"));
  struct Case {
    const char* what;
    const char* list;
    std::string contents;
    std::string edit1;
    bool match;
  };
  // The upper-case digest goes into the field as written and still matches. In the last case
  // "sub/data.bin" does not count as data.bin, so the first line's kOther is taken and the
  // comparison fails.
  const Case cases[] = {
      {"beside the file, its line after those of others", "MD5SUMS",
       kOther + "  setup.exe\n" + kThird + "  readme.txt\n" + kAbcDigest + "  data.bin\n",
       kAbcDigest, true},
      {"from another folder, tagged, CR LF", "lists/all.md5",
       "MD5 (setup.exe) = " + kOther + "\r\nMD5 (data.bin) = " + kAbcUpper + "\r\n", kAbcUpper,
       true},
      {"no line for the file: the first line, as before", "lists/other.md5",
       kOther + "  setup.exe\n" + kThird + "  sub/data.bin\n", kOther, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The boxes of earlier cases would otherwise add to the count checked below.
    boxes.clear();
    // Counted before the drop: the first case may add a result line to the report, the later ones
    // find one already there.
    const std::size_t lines = ReportLines().size();
    ASSERT_TRUE(DropFiles(form.Edit1, {dir.Write(c.list, c.contents)}));
    EXPECT_EQ(form.Edit1.Text(), c.edit1);
    EXPECT_EQ(LastReportLine(), c.match ? kMatchLine : kMismatchLine);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, c.match ? kMatchBox : kMismatchBox);
    // Each result replaces the one before it: the report has one result line at most.
    EXPECT_LE(ReportLines().size(), lines + 1);
    EXPECT_TRUE(form.Button7.Enabled());
  }
}

TEST_F(ChecksumListTest, ListDroppedDuringTheHashingIsReadForTheFileBeingHashed) {
  form.AnalyzeFile(dir.Write("first.bin", "abc"));
  const std::int64_t size = std::int64_t{32} << 20;
  // A sparse file reads as zeros, so the expected digest comes from a string of 32 MiB of zeros.
  const std::string zeros_digest = DigestOf(std::string(static_cast<std::size_t>(size), '\0'));
  const std::string big = SparseFile("big.img", size);
  // In a folder of its own, so that the analysis itself does not find it.
  std::filesystem::create_directory(dir.File("lists"));
  // The line for first.bin comes first and names the file hashed before, so a choice by the first
  // line or by the earlier file would put kAbcDigest into the field.
  const std::string list =
      dir.Write("lists/MD5SUMS", kAbcDigest + "  first.bin\n" + zeros_digest + "  big.img\n");
  bool dropped = false;
  WhileBusy([&] {
    // Button5 is enabled only while a file is hashed; before that the drop would come too early
    // for this test.
    if (!form.Button5.Enabled()) return false;
    dropped = DropFiles(form.Edit1, {list});
    return true;
  });

  // The analysis, with the list's drop inside it, is over when this drop returns, so the results
  // can be checked at once.
  ASSERT_TRUE(DropFiles(form.Memo1, {big}));

  EXPECT_TRUE(dropped);
  EXPECT_EQ(form.Edit1.Text(), zeros_digest);
  EXPECT_EQ(LastReportLine(), kMatchLine);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, kMatchBox);
}

TEST_F(ChecksumListTest, ListDroppedBeforeTheFilesHashingIsComparedWithItsDigestNotTheLastFiles) {
  // The last file ("abc") is hashed; the list gives the next file the last file's digest, so a
  // comparison with the digest still at hand would say they match.
  form.AnalyzeFile(dir.Write("first.bin", "abc"));
  ASSERT_EQ(CurrentDigest, kAbcDigest);
  boxes.clear();
  std::filesystem::create_directory(dir.File("lists"));
  const std::string list = dir.Write("lists/MD5SUMS", kAbcDigest + "  second.bin\n");
  const std::string second = dir.Write("second.bin", "abd");
  // Dropped while the analysis looks at the file, before its hashing: the looks run on the
  // window's thread here, so that the drop comes in the middle of them.
  form.StepsAwayFromWindow = false;
  bool dropped = false;
  form.StatFileEntry = [&](const std::string& path) {
    if (!dropped) dropped = DropFiles(form.Edit1, {list});
    return platform::StatFile(path);
  };

  form.AnalyzeFile(second);

  ASSERT_TRUE(dropped);
  EXPECT_EQ(form.Edit1.Text(), kAbcDigest);
  EXPECT_EQ(LastReportLine(), kMismatchLine);
  ASSERT_EQ(boxes.boxes().size(), 1u) << "a comparison was made with the last file's digest";
  EXPECT_EQ(boxes.boxes()[0].text, kMismatchBox);
}

TEST_F(ChecksumListTest, AnalysisFindsAListBesideTheFileOnlyWithoutACompanion) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::string edit1;
    std::string last_line;
  };
  const std::string own = kAbcDigest + "  data.bin\n";
  const std::string others = kOther + "  setup.exe\n" + kThird + "  readme.txt\n";
  // In the third case the companion's digest is taken although its line names setup.exe, and the
  // fitting line in MD5SUMS goes unused. The fourth companion replaces the extension, data.md5 for
  // data.bin, and its line is found despite the leading backslash and the "./". In the last case
  // nothing is compared, so the digest line stays last and no box appears.
  const Case cases[] = {
      {"a list that names the file further down",
       {{"MD5SUMS", others + own}},
       kAbcDigest,
       kMatchLine},
      {"a list that does not name it is passed over",
       {{"MD5SUMS", others}, {"checksums.md5", "MD5 (data.bin) = " + kAbcDigest + "\n"}},
       kAbcDigest,
       kMatchLine},
      {"a companion, read by its first line as before, keeps the lists unread",
       {{"data.bin.md5", kOther + "  setup.exe\n"}, {"MD5SUMS", own}},
       kOther,
       kMismatchLine},
      {"a companion that lists several files gives the file's own line",
       {{"data.md5", others + "\\" + kAbcDigest + "  ./data.bin\r\n"}},
       kAbcDigest,
       kMatchLine},
      {"no list names the file",
       {{"MD5SUMS", others}, {"all.md5", others}},
       "",
       kHashLine + kAbcDigest},
  };
  int folder = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, since a list left by an earlier one would be found as well.
    const std::string sub = "case" + std::to_string(folder++) + "/";
    std::filesystem::create_directory(dir.File(sub));
    for (const auto& [name, contents] : c.files) dir.Write(sub + name, contents);
    // Text left in the field would be kept and compared, and no checksum file would be searched
    // for.
    form.Edit1.Clear();
    boxes.clear();

    form.AnalyzeFile(dir.Write(sub + "data.bin", "abc"));

    EXPECT_EQ(form.Edit1.Text(), c.edit1);
    EXPECT_EQ(LastReportLine(), c.last_line);
    // A box appears only when there was a digest to compare with.
    EXPECT_EQ(boxes.boxes().size(), c.edit1.empty() ? 0u : 1u);
  }
}

}  // namespace
