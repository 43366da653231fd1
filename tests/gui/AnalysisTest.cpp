// The analysis of one file on the real window: the report line by line, the companion checksum
// file, hashing with Cancel, the busy cursor, and the command-line start.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

#include "CalendarTime.h"
#include "FinishedHeadStart.h"
#include "FormFixture.h"
#include "TestData.h"
#include "digest/HeadStart.h"
#include "platform/ReadAhead.h"

namespace {

constexpr const char* kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";  // md5sum of "abc"

// Sets a file's last-write time to a local time.
void SetLocalMTime(const std::string& path, int year, int month, int day, int hour, int minute,
                   int second) {
  std::tm local = CalendarTime(year, month, day, hour, minute, second);
  const std::time_t time = std::mktime(&local);
  ASSERT_NE(time, std::time_t(-1));
  std::filesystem::last_write_time(
      path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(time)));
}

using AnalysisTest = FormFixture;

TEST_F(AnalysisTest, ReportListsSystemNameVersionsSizeTimeAndDigest) {
  const std::string file = dir.Write("sample.bin", "abc");
  SetLocalMTime(file, 2007, 3, 5, 9, 4, 9);

  form.AnalyzeFile(file);

  const std::vector<std::string> lines = ReportLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "・使用OS：" + form.GetOSDescription());
  EXPECT_EQ(lines[1], "・ファイル名：sample.bin");
  EXPECT_EQ(lines[2], "・バージョン情報無し");
  EXPECT_EQ(lines[3], "・サイズ：3 byte");
  EXPECT_EQ(lines[4], "・更新日付：2007/03/05 9:04:09");  // every second, not two-second steps
  EXPECT_EQ(lines[5], std::string("・ハッシュ値(MD5)：") + kAbcDigest);
  EXPECT_EQ(CurrentDigest, kAbcDigest);
  EXPECT_EQ(CurrentDigestPath, file);
  EXPECT_EQ(CurrentFileSize, 3);
  // Clear, Copy, Close, MD5 up and MD5 Save; Cancel and Compare off; Copy has the focus.
  EXPECT_EQ(EnabledButtons(), "1111010");
  EXPECT_TRUE(HasFocus(form.Button2));
  EXPECT_EQ(form.ProgressBar1.Position(), 0);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(AnalysisTest, EmptyOldAndLargeFilesShowSizeAndDateInFull) {
  const std::string empty = dir.Write("empty", "");
  SetLocalMTime(empty, 1970, 1, 2, 0, 0, 0);
  form.AnalyzeFile(empty);
  std::vector<std::string> lines = ReportLines();
  EXPECT_EQ(lines[3], "・サイズ：0 byte");
  EXPECT_EQ(lines[4], "・更新日付：1970/01/02 0:00:00");
  EXPECT_EQ(lines[5], "・ハッシュ値(MD5)：d41d8cd98f00b204e9800998ecf8427e");

  // The tests run in the C locale, which has no thousands separator: a comma stands in.
  const std::string large = SparseFile("large", 3145728);
  form.AnalyzeFile(large);
  lines = ReportLines();
  EXPECT_EQ(lines[3], "・サイズ：3,145,728 byte");
  EXPECT_EQ(lines[5], "・ハッシュ値(MD5)：d1dd210d6b1312cb342b56d02bd5e651");
}

TEST_F(AnalysisTest, MissingFilesAndFoldersLeaveEverythingAsItWas) {
  const std::string before = form.Memo1.Text();
  form.AnalyzeFile(dir.File("missing"));
  form.AnalyzeFile(dir.path().string());
  form.AnalyzeFile("");
  EXPECT_EQ(form.Memo1.Text(), before);
  EXPECT_EQ(EnabledButtons(), "1010000");
}

TEST_F(AnalysisTest, CompanionChecksumFileIsFoundAndCompared) {
  const std::string file = dir.Write("setup.exe", "abc");
  dir.Write("setup.exe.md5", std::string(kAbcDigest) + " *setup.exe\n");

  form.AnalyzeFile(file);

  EXPECT_EQ(form.Edit1.Text(), kAbcDigest);
  EXPECT_EQ(LastReportLine(), "・比較結果：ハッシュ値が一致しました！");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "ハッシュ値（MD5）が一致しました。");
  EXPECT_EQ(boxes.boxes()[0].type, TMsgDlgType::mtInformation);
  // An analysis leaves Compare to the caller: off here.
  EXPECT_EQ(EnabledButtons(), "1111010");
}

TEST_F(AnalysisTest, ButtonsStayOffWhileTheReportIsRebuiltAfterACompanionFilledTheField) {
  // The last file's digest is at hand and the field is empty: the companion's digest coming into
  // the field switches Compare on for that digest, before the new report is built.
  form.AnalyzeFile(dir.Write("first.bin", "abd"));
  ASSERT_FALSE(CurrentDigest.empty());
  const std::string file = dir.Write("setup.exe", "abc");
  dir.Write("setup.exe.md5", std::string(kAbcDigest) + " *setup.exe\n");
  // The looks at the file run on the window's thread here, so that the size's look can read
  // the buttons as the report is being rebuilt.
  form.StepsAwayFromWindow = false;
  std::string while_rebuilt;
  form.StatFileEntry = [this, &while_rebuilt](const std::string& path) {
    while_rebuilt = EnabledButtons();
    return platform::StatFile(path);
  };

  form.AnalyzeFile(file);

  EXPECT_EQ(while_rebuilt, "0000000");
  EXPECT_EQ(LastReportLine(), "・比較結果：ハッシュ値が一致しました！");
  EXPECT_EQ(EnabledButtons(), "1111010");
}

TEST_F(AnalysisTest, ADigestTypedBeforeTheFileIsHashedLeavesCompareOffUntilItIs) {
  // The last file's digest is at hand: Compare would compare the new file's expected digest with
  // it.
  form.AnalyzeFile(dir.Write("first.bin", "abd"));
  ASSERT_FALSE(CurrentDigest.empty());
  form.StepsAwayFromWindow = false;
  std::string while_looked_at;
  form.StatFileEntry = [this, &while_looked_at](const std::string& path) {
    form.Edit1.SetText(CurrentDigest);  // typed while the file is looked at
    while_looked_at = EnabledButtons();
    return platform::StatFile(path);
  };

  form.AnalyzeFile(dir.Write("second.bin", "abc"));

  EXPECT_EQ(while_looked_at, "0000000");
  EXPECT_EQ(LastReportLine(), "・比較結果：ハッシュ値が一致しません！");
}

TEST_F(AnalysisTest, TextInTheEntryFieldIsKeptAndNoCompanionIsSearched) {
  const std::string file = dir.Write("a.bin", "abc");
  dir.Write("a.bin.md5", "d41d8cd98f00b204e9800998ecf8427e a.bin\r\n");
  form.Edit1.SetText("900150983CD24FB0D6963F7D28E17F72");  // upper case matches

  form.AnalyzeFile(file);

  EXPECT_EQ(form.Edit1.Text(), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(LastReportLine(), "・比較結果：ハッシュ値が一致しました！");

  // A second file is compared with the same text: now a mismatch, with a warning.
  form.AnalyzeFile(dir.Write("b.bin", "abd"));
  EXPECT_EQ(LastReportLine(), "・比較結果：ハッシュ値が一致しません！");
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].type, TMsgDlgType::mtWarning);
}

TEST_F(AnalysisTest, CancelEndsTheHashingWithAnEmptyDigestLine) {
  const std::string big = SparseFile("big.img", std::int64_t{8} << 30);
  form.Edit1.SetText(kAbcDigest);
  bool seen_busy_cursor = false;
  std::string state_while_hashing;
  WhileBusy([&] {
    if (!form.Button5.Enabled()) return false;
    seen_busy_cursor = ShowsBusyCursor(form.Memo1);
    state_while_hashing = EnabledButtons();
    Click(form.Button5);
    return true;
  });

  form.AnalyzeFile(big);

  EXPECT_EQ(state_while_hashing, "0000100");  // Cancel alone while the file is hashed
  EXPECT_TRUE(seen_busy_cursor);
  EXPECT_FALSE(ShowsBusyCursor(form.Memo1));
  EXPECT_EQ(form.Memo1.Cursor(), TCursor::crDefault);
  EXPECT_EQ(LastReportLine(), "・ハッシュ値(MD5)：");
  EXPECT_TRUE(CurrentDigest.empty());
  EXPECT_TRUE(boxes.boxes().empty());  // no comparison after a cancelled hashing
  EXPECT_EQ(EnabledButtons(), "1110000");
  EXPECT_TRUE(HasFocus(form.Button2));
}

TEST_F(AnalysisTest, BusyCursorOnlyFromOneMebibyte) {
  struct Case {
    std::int64_t size;
    bool busy;
  };
  for (const Case& c : {Case{1048575, false}, Case{1048576, true}}) {
    SCOPED_TRACE(c.size);
    const std::string file = SparseFile("f" + std::to_string(c.size), c.size);
    bool busy = false;
    WhileBusy([&] {
      if (!form.Button5.Enabled()) return false;
      busy = ShowsBusyCursor(form.Memo1);
      return true;
    });
    form.AnalyzeFile(file);
    EXPECT_EQ(busy, c.busy);
    EXPECT_FALSE(ShowsBusyCursor(form.Memo1));
    EXPECT_EQ(form.Memo1.Cursor(), TCursor::crDefault);
  }
}

TEST_F(AnalysisTest, DeveloperMarkerAddsTheHeaderChecksumLine) {
  const std::string file = dir.Write("x.bin", std::string("\x01\x02", 2));
  dir.Write("Sumvera.cpp", "// marker\n");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  form.AnalyzeFile(file);
  std::filesystem::current_path(previous);
  ASSERT_FALSE(ReportLines().empty());
  EXPECT_EQ(ReportLines()[0], "・チェックサム：0x303");  // sum 3 * 256 + xor 3
}

TEST_F(AnalysisTest, CommandLineFileIsAnalysedOnceAtTheFirstActivation) {
  const std::string file = dir.Write("cmd.bin", "abc");
  dir.Write("cmd.bin.md5", std::string(kAbcDigest) + "  cmd.bin\n");
  ProgramArguments = {"sumvera", file};
  form.Tag = 0;

  bool drops_refused = false;
  WhileBusy([&] {
    if (form.Tag == 0 || form.Button1.Enabled()) return false;
    drops_refused = !form.FileDrop1.Active();
    return true;
  });
  form.FormActivate();
  EXPECT_EQ(form.Tag, 1);
  EXPECT_TRUE(drops_refused);
  EXPECT_TRUE(form.FileDrop1.Active());
  EXPECT_EQ(LastReportLine(), "・比較結果：ハッシュ値が一致しました！");
  // After the command-line analysis Compare stays off although a valid digest was found.
  EXPECT_FALSE(form.Button7.Enabled());

  form.FormActivate();  // later activations do nothing
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The head start's reading, held back after its first block on every thread but the window's,
// and saying whether the window's thread read from it: whether the analysis went on with it.
class HeldBackStream final : public platform::BlockStream {
 public:
  HeldBackStream(std::unique_ptr<platform::BlockStream> inner, std::thread::id window,
                 std::shared_ptr<std::atomic<bool>> read_on_window)
      : inner_(std::move(inner)), window_(window), read_on_window_(std::move(read_on_window)) {}
  platform::ReadEvent Next(std::chrono::milliseconds patience) override {
    if (std::this_thread::get_id() == window_) {
      *read_on_window_ = true;
      return inner_->Next(patience);
    }
    if (blocks_ > 0) {
      std::this_thread::sleep_for(std::min(patience, std::chrono::milliseconds(1)));
      return platform::ReadEvent{};
    }
    const platform::ReadEvent event = inner_->Next(patience);
    if (event.kind == platform::ReadEvent::Kind::kData) ++blocks_;
    return event;
  }
  void Recycle() override { inner_->Recycle(); }

 private:
  std::unique_ptr<platform::BlockStream> inner_;
  std::thread::id window_;
  std::shared_ptr<std::atomic<bool>> read_on_window_;
  int blocks_ = 0;  // the head start's thread's own
};

TEST_F(AnalysisTest, CommandLineHeadStartCountsOnlyForTheFileThatTheReportDescribes) {
  // Three blocks of the reading and a bit: the head start hands over part of a file.
  const std::string first = Pattern((std::size_t{6} << 20) + 12345);
  const std::string second = first.substr(1);
  struct Case {
    const char* name;
    // Prepares the folder and begins the head start; returns the digest the report must show.
    std::function<std::string(const std::string& file)> arrange;
    bool goes_on_with_its_reading = false;
  };
  // Set when the analysis goes on with the head start's own reading.
  const auto read_on_window = std::make_shared<std::atomic<bool>>(false);
  const Case cases[] = {
      {"the file as it was when the program started, taken over after one block",
       [&](const std::string& file) {
         CommandLineHeadStart = std::make_unique<digest::HeadStart>(
             file,
             [read_on_window, window = std::this_thread::get_id()](
                 const std::string& path) -> std::unique_ptr<platform::BlockStream> {
               return std::make_unique<HeldBackStream>(platform::ReadAhead(path), window,
                                                       read_on_window);
             },
             platform::StatFile);
         return DigestOf(first);
       },
       true},
      {"the file read to its end before the window came up",
       [&](const std::string& file) {
         CommandLineHeadStart = FinishedHeadStart(file);
         return DigestOf(first);
       }},
      {"a file put in its place, by another name, after it was read",
       [&](const std::string& file) {
         CommandLineHeadStart = FinishedHeadStart(file);
         const std::string replacement = dir.Write("replacement.bin", second);
         std::filesystem::rename(replacement, file);
         return DigestOf(second);
       }},
      {"a head start of another file",
       [&](const std::string&) {
         CommandLineHeadStart = FinishedHeadStart(dir.Write("other.bin", second));
         return DigestOf(first);
       }},
  };
  for (const Case& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    form.Memo1.Clear();
    form.Edit1.SetText("");
    const std::string file = dir.Write("cmd.bin", first);
    ProgramArguments = {"sumvera", file};
    const std::string digest = test_case.arrange(file);
    form.Tag = 0;
    form.FormActivate();
    EXPECT_EQ(CommandLineHeadStart, nullptr) << "the analysis takes the head start";
    const std::vector<std::string> lines = ReportLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "・ハッシュ値(MD5)：" + digest), lines.end())
        << form.Memo1.Text();
    if (test_case.goes_on_with_its_reading) {
      EXPECT_TRUE(*read_on_window);
    }
  }

  // A SHA digest to check needs the file from its first byte: the head start gives way.
  form.Memo1.Clear();
  form.Edit1.SetText("");
  const std::string file = dir.Write("abc.bin", "abc");
  dir.Write("abc.bin.sha256",
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad *abc.bin\n");
  ProgramArguments = {"sumvera", file};
  CommandLineHeadStart = FinishedHeadStart(file);
  form.Tag = 0;
  form.FormActivate();
  EXPECT_EQ(CommandLineHeadStart, nullptr);
  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], std::string("・ハッシュ値(MD5)：") + kAbcDigest);
  EXPECT_EQ(lines[lines.size() - 2],
            "・ハッシュ値(SHA-256)："
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(lines.back(), "・比較結果：ハッシュ値が一致しました！");
}

TEST_F(AnalysisTest, MissingCommandLineFileLeavesThePrompt) {
  ProgramArguments = {"sumvera", dir.File("nothing-here")};
  form.Tag = 0;
  form.FormActivate();
  EXPECT_EQ(form.Tag, 1);
  EXPECT_EQ(form.Memo1.Text(), "対象ファイルをドロップして下さい。");
}

}  // namespace
