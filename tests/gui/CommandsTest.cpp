// Buttons, keys and drops on the real window, driven as a user would.

#include "FormFixture.h"

namespace {

// Drives the form through drops, clicks and keys, and checks the report, the entry field, the
// buttons and the recorded boxes afterwards. A drop on Memo1 runs the whole analysis before it
// returns, so results are checked right after it; anything that must happen during the hashing
// goes into a WhileBusy callback set up beforehand. EnabledButtons gives one digit for each of
// Button1 to Button7, in that order. CurrentDigest and CurrentDigestPath carry the last hashing
// from one action to the next.
constexpr const char* kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";  // md5sum of "abc"
const std::string kMatchLine = "・比較結果：ハッシュ値が一致しました！";

// Steps on by one character, so overlapping finds count: "aa" is found twice in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class CommandsTest : public FormFixture {
 protected:
  // Drops `file` onto the report view and waits for nothing: the handler runs inside the drop.
  void DropOnReport(const std::vector<std::string>& files) {
    // A failed assertion leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(DropFiles(form.Memo1, files));
  }
};

TEST_F(CommandsTest, DropOnTheReportAnalysesTheFirstFileAndReevaluatesCompare) {
  const std::string first = dir.Write("first.bin", "abc");
  const std::string second = dir.Write("second.bin", "xyz");
  // Filled before the drop, so the analysis ends with a comparison and Compare has something to
  // serve.
  form.Edit1.SetText(kAbcDigest);

  DropOnReport({first, second});

  EXPECT_EQ(ReportLines()[1], "・ファイル名：first.bin");
  EXPECT_EQ(LastReportLine(), kMatchLine);
  EXPECT_EQ(EnabledButtons(), "1111011");  // Compare re-evaluated after a drop: on
  EXPECT_TRUE(form.FileDrop1.Active());
}

TEST_F(CommandsTest, SecondDropOnTheReportIsRefusedWhileAFileIsAnalysed) {
  const std::string big = SparseFile("big.img", std::int64_t{64} << 20);
  const std::string other = dir.Write("other.bin", "abc");
  // Starts as true, so the test also fails if the callback never gets to its drop.
  bool second_accepted = true;
  WhileBusy([&] {
    // Waits for Cancel to come on, which marks the hashing as running.
    if (!form.Button5.Enabled()) return false;
    second_accepted = DropFiles(form.Memo1, {other});
    return true;
  });

  DropOnReport({big});

  EXPECT_FALSE(second_accepted);
  EXPECT_EQ(ReportLines()[1], "・ファイル名：big.img");
  // The refused file must leave no trace: report and path both still belong to the first.
  EXPECT_EQ(CurrentDigestPath, big);
}

TEST_F(CommandsTest, ChecksumFileDroppedOnTheFieldIsReadAndComparedOnce) {
  form.AnalyzeFile(dir.Write("data.bin", "abc"));
  const std::string sums = dir.Write("sums.md5", std::string(kAbcDigest) + "  data.bin\n");

  ASSERT_TRUE(DropFiles(form.Edit1, {sums}));
  EXPECT_EQ(form.Edit1.Text(), kAbcDigest);
  EXPECT_EQ(LastReportLine(), kMatchLine);
  EXPECT_TRUE(form.Button7.Enabled());
  EXPECT_TRUE(form.FileDrop2.Active());

  // The report already has its result line here, so a second comparison must leave the count
  // unchanged.
  const std::size_t lines = ReportLines().size();
  ASSERT_TRUE(DropFiles(form.Edit1, {sums}));  // the second result replaces the first
  EXPECT_EQ(ReportLines().size(), lines);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].text, "ハッシュ値（MD5）が一致しました。");

  // A file without a digest empties the field: nothing to compare, Compare off.
  ASSERT_TRUE(DropFiles(form.Edit1, {dir.Write("notes.txt", "no digest here\n")}));
  EXPECT_TRUE(form.Edit1.Text().empty());
  EXPECT_FALSE(form.Button7.Enabled());
  EXPECT_EQ(boxes.boxes().size(), 2u);

  // A name that does not exist changes nothing.
  form.Edit1.SetText("typed");
  // The drop itself is accepted, but the missing file is noticed before the field is emptied.
  ASSERT_TRUE(DropFiles(form.Edit1, {dir.File("gone.md5")}));
  EXPECT_EQ(form.Edit1.Text(), "typed");
}

TEST_F(CommandsTest, ChecksumFileDroppedBeforeAnyHashingOnlyFillsTheField) {
  ASSERT_TRUE(DropFiles(form.Edit1, {dir.Write("x.md5", std::string(kAbcDigest) + "\n")}));
  EXPECT_EQ(form.Edit1.Text(), kAbcDigest);
  EXPECT_EQ(SelectedText(form.Edit1), kAbcDigest);
  EXPECT_EQ(form.Memo1.Text(), "対象ファイルをドロップして下さい。");
  // The field holds a valid digest, but nothing has been hashed to compare it with.
  EXPECT_FALSE(form.Button7.Enabled());
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CommandsTest, UnreadableSizeSkipsTheHashingAndKeepsTheEarlierDigest) {
  const std::string first = dir.Write("first.bin", "abc");
  form.AnalyzeFile(first);
  form.Edit1.SetText(kAbcDigest);
  // Takes the place of the file query and reports failure, so the file exists but its size and
  // time are unknown.
  form.StatFileEntry = [](const std::string&) { return std::optional<platform::FileStatus>(); };

  DropOnReport({dir.Write("second.bin", "xyz")});

  const std::vector<std::string> lines = ReportLines();
  // The report keeps its six lines: unknown values are written as such, and the digest line stays
  // empty.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "・ファイル名：second.bin");
  EXPECT_EQ(lines[3], "・サイズ：不明");
  EXPECT_EQ(lines[4], "・更新日付：不明");
  EXPECT_EQ(lines[5], "・ハッシュ値(MD5)：");
  // -1 stands for an unknown size, since 0 is the size of an empty file.
  EXPECT_EQ(CurrentFileSize, -1);
  EXPECT_TRUE(boxes.boxes().empty());
  // The digest of the file hashed before stays current: MD5 up, Save and Compare serve it.
  EXPECT_EQ(CurrentDigest, kAbcDigest);
  EXPECT_EQ(CurrentDigestPath, first);
  EXPECT_EQ(EnabledButtons(), "1111011");
}

TEST_F(CommandsTest, ClearBringsBackTheStartState) {
  form.AnalyzeFile(dir.Write("data.bin", "abc"));
  form.Edit1.SetText(kAbcDigest);
  Click(form.Button1);
  EXPECT_EQ(form.Memo1.Text(), "対象ファイルをドロップして下さい。");
  EXPECT_TRUE(form.Edit1.Text().empty());
  // The emptied digest is what turns off MD5 up, Save and Compare; the path alone does not keep
  // them on.
  EXPECT_TRUE(CurrentDigest.empty());
  EXPECT_FALSE(CurrentDigestPath.empty());  // kept: it names the file last hashed
  EXPECT_EQ(EnabledButtons(), "1010000");
}

TEST_F(CommandsTest, CopyPutsTheReportOnTheClipboardWithCrLf) {
  // Known old contents, so that a copy that does nothing cannot pass.
  SetClipboardText("before");
  form.AnalyzeFile(dir.Write("data.bin", "abc"));
  Click(form.Button2);
  const std::string copied = ClipboardText();
  EXPECT_TRUE(copied.starts_with("・使用OS：")) << copied;
  EXPECT_NE(copied.find("\r\n・ファイル名：data.bin\r\n"), std::string::npos) << copied;
  EXPECT_TRUE(copied.ends_with(kAbcDigest)) << copied;
  // Six lines have five breaks between them: none follows the last line.
  EXPECT_EQ(Occurrences(copied, "\r\n"), 5);
}

TEST_F(CommandsTest, Md5UpCopiesTheDigestIntoTheFieldAndEnablesCompare) {
  form.AnalyzeFile(dir.Write("data.bin", "abc"));
  // The analysis found no checksum file and the field is empty, so Compare has only one of its two
  // digests.
  EXPECT_FALSE(form.Button7.Enabled());
  Click(form.Button4);
  EXPECT_EQ(form.Edit1.Text(), kAbcDigest);
  EXPECT_TRUE(form.Button7.Enabled());
}

TEST_F(CommandsTest, CtrlASelectsAllInBothTextControlsAndInsertsNothing) {
  form.Edit1.Clear();
  TypeText(form.Edit1, "abc");
  // Typing leaves no selection, so the one found below comes from the key.
  ASSERT_EQ(SelectedText(form.Edit1), "");
  PressKey(form.Edit1, {U'A', true});
  // The key must not arrive as a typed letter as well.
  EXPECT_EQ(form.Edit1.Text(), "abc");
  EXPECT_EQ(SelectedText(form.Edit1), "abc");

  // The report, over more than one line.
  form.AnalyzeFile(dir.Write("data.bin", "abc"));
  ASSERT_EQ(SelectedText(form.Memo1), "");
  PressKey(form.Memo1, {U'A', true});
  EXPECT_EQ(SelectedText(form.Memo1), form.Memo1.Text());
}

TEST_F(CommandsTest, ClosingDuringTheHashingStopsItWithoutAComparison) {
  // 8 GiB, so that the hashing is still running when the callback closes the window.
  const std::string big = SparseFile("big.img", std::int64_t{8} << 30);
  form.Edit1.SetText(kAbcDigest);
  WhileBusy([&] {
    if (!form.Button5.Enabled()) return false;
    // Closes the form from inside its own analysis, which has to stop and unwind before the drop
    // below returns.
    form.Close();
    return true;
  });
  DropOnReport({big});
  EXPECT_FALSE(IsShown(form));
  // The digest line stays empty as after Cancel, and the digest waiting in the field is not
  // compared.
  EXPECT_EQ(LastReportLine(), "・ハッシュ値(MD5)：");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(CommandsTest, CloseButtonClosesTheWindow) {
  Click(form.Button3);
  EXPECT_FALSE(IsShown(form));
}

}  // namespace
