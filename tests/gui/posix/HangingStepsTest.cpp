// Every look that the window takes at a medium, on a medium that stops answering: the analysis of
// a file (its existence, its long name, the companion and list search, the version reader), a
// file dropped onto the report, a checksum file dropped onto the field, and MD5 Save. In each the
// window goes on handling its events while the call hangs, shows the busy cursor over the report,
// and closing it ends the handler at once. The hangs come from a FUSE file system that hangs on
// chosen names (tests/fault/faultfs.py).

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>

#include "FaultFs.h"
#include "FormFixture.h"
#include "TempDir.h"
#include "components/LocalText.h"
#include "digest/HeadStart.h"
#include "platform/Detached.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";  // md5sum of "abc"
// How long the window is watched while a call hangs, before it is closed or the hang released.
constexpr milliseconds kWatch{600};

class HangingStepsTest : public FormFixture {
 protected:
  // The hang is released and work left behind is waited for before the file system goes: a look
  // that the window walked away from ends once its medium answers.
  ~HangingStepsTest() override {
    faults.ReleaseHang();
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (platform::DetachedWorkUnderWay() > 0 && Clock::now() < until)
      std::this_thread::sleep_for(milliseconds(5));
    EXPECT_EQ(platform::DetachedWorkUnderWay(), 0) << "a look still hangs after the release";
  }

  // The state of a window closed while a look hung: gone, without a question or a digest.
  void ExpectClosedQuietly() {
    EXPECT_FALSE(IsShown(form));
    EXPECT_TRUE(boxes.boxes().empty()) << "a closed window asks nothing";
    EXPECT_TRUE(CurrentDigest.empty()) << "the closed window still hashed the file";
  }

  // A small file in the folder where everything works, "abc" unless said otherwise.
  std::string PlainFile(const std::string& name, const std::string& contents = "abc") const {
    const std::string path = faults.File("plain/" + name);
    WriteContents(path, contents);
    return path;
  }

  // Runs `handler` while recording the window's turns of event handling from the moment a call
  // hangs; `kWatch` later, `act` (close the window, or release the hang).
  Watched Watch(const std::function<void()>& handler, const std::function<void()>& act) {
    return WatchWhileHung([this] { return faults.WaitForHang(milliseconds(0)); }, kWatch, handler,
                          act);
  }

  // The window kept handling its events all along the hang, not only when it ended.
  static void ExpectAnswering(const Watched& seen, const std::string& what) {
    ASSERT_TRUE(seen.hung) << what << ": the call never hung";
    ASSERT_GE(seen.gaps.size(), 2u) << what;
    std::printf(
        "%s: events handled %zu times in %lld ms of hanging; median gap %ld ms, "
        "longest %ld ms\n",
        what.c_str(), seen.gaps.size() + 1, static_cast<long long>(kWatch.count()),
        seen.MedianGap(), seen.LongestGap());
    EXPECT_LE(seen.MedianGap(), 100) << what;
    EXPECT_LE(seen.LongestGap(), 500) << what;
    EXPECT_TRUE(seen.busy_cursor) << what << ": no busy cursor over the report";
  }

  static void ExpectEndedAtOnce(const Watched& seen, const std::string& what) {
    ASSERT_NE(seen.acted, Clock::time_point{}) << what;
    EXPECT_LT(seen.ended - seen.acted, milliseconds(500))
        << what << ": the handler went on waiting for the medium";
  }

  FaultFs faults;
};

// Each look of the analysis, hanging in turn: the analysis of the file runs into it, the window
// answers, and closing the window ends the analysis at once.
struct LookCase {
  const char* step;
  const char* operation;
  const char* name;       // in the mount
  const char* companion;  // a checksum file put beside the file first, or nullptr
};

void PrintTo(const LookCase& c, std::ostream* out) {
  *out << c.step;
}

// A test's name made of a case's call and name.
std::string NameOf(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

class HangingLookTest : public HangingStepsTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(HangingLookTest, TheWindowAnswersAndClosingEndsTheAnalysisAtOnce) {
  SKIP_UNLESS_MOUNTED(faults);
  const LookCase& c = GetParam();
  // Large enough for the version reader to read its header.
  const std::string file = PlainFile("a.bin", "MZ" + std::string(126, 'x'));
  if (c.companion != nullptr) PlainFile(c.companion, std::string(kAbcDigest) + "  a.bin\n");
  faults.HangOn(c.operation, c.name);
  const Watched seen = Watch([&] { form.AnalyzeFile(file); }, [&] { form.Close(); });
  ExpectAnswering(seen, c.step);
  ExpectEndedAtOnce(seen, c.step);
  ExpectClosedQuietly();
}

INSTANTIATE_TEST_SUITE_P(
    EachLook, HangingLookTest,
    ::testing::Values(LookCase{"the file's existence", "getattr", "plain/a.bin", nullptr},
                      LookCase{"the long name (the folder's listing)", "readdir", "plain", nullptr},
                      LookCase{"the companion search", "getattr", "plain/a.bin.md5", nullptr},
                      LookCase{"the companion's first line", "read", "plain/a.bin.md5sum",
                               "a.bin.md5sum"},
                      LookCase{"the list search", "open", "plain/MD5SUMS", "MD5SUMS"},
                      LookCase{"the version reader (opening)", "open", "plain/a.bin", nullptr},
                      LookCase{"the version reader (first bytes)", "read", "plain/a.bin", nullptr}),
    [](const ::testing::TestParamInfo<LookCase>& info) {
      return NameOf(std::string(info.param.operation) + "_" + info.param.name);
    });

// The command-line file's head start met a call on the file that hangs before the window could
// take the file over (its status, the first look at the file). Taking it over waits for it no
// longer than a moment and never without the window handling its events: the analysis goes on
// as if there had been none, and a close or Cancel meanwhile acts at once.
class CaughtHeadStartTest : public HangingStepsTest {
 protected:
  void SetUp() override {
    SKIP_UNLESS_MOUNTED(faults);
    file_ = PlainFile("a.bin");
    faults.HangOn("getattr", "plain/a.bin");
    CommandLineHeadStart = std::make_unique<digest::HeadStart>(file_);
    ASSERT_TRUE(faults.WaitForHang("getattr", "plain/a.bin", std::chrono::seconds(10)));
    ProgramArguments = {"sumvera", file_};
    form.Tag = 0;
  }
  void TearDown() override { CommandLineHeadStart.reset(); }

  // Runs the first activation; `act` on the first turn of event handling while Cancel is
  // enabled, which is the take-over's: the looks at the file before it answer at once.
  Watched Activate(const std::function<void()>& act) {
    Watched seen;
    WhileBusy([&] {
      if (!form.Button5.Enabled() || seen.acted != Clock::time_point{}) return false;
      seen.acted = Clock::now();
      act();
      return true;
    });
    const auto began = Clock::now();
    form.FormActivate();
    seen.ended = Clock::now();
    seen.gaps.push_back(std::chrono::duration_cast<milliseconds>(seen.ended - began).count());
    return seen;
  }

  std::string file_;
};

TEST_F(CaughtHeadStartTest, TheAnalysisGoesOnWithoutItAndLeavesItBehind) {
  const Watched seen = Activate([] {});
  EXPECT_LT(seen.LongestGap(), 2000) << "the analysis waited for the head start's look";
  EXPECT_EQ(LastReportLine(), std::string("・ハッシュ値(MD5)：") + kAbcDigest);
  EXPECT_EQ(CurrentDigest, kAbcDigest);
  EXPECT_GT(platform::DetachedWorkUnderWay(), 0) << "the head start's look should still hang";
}

TEST_F(CaughtHeadStartTest, ClosingDuringTheTakeOverEndsTheAnalysisAtOnce) {
  const Watched seen = Activate([&] { form.Close(); });
  ExpectEndedAtOnce(seen, "the take-over");
  ExpectClosedQuietly();
}

TEST_F(CaughtHeadStartTest, CancelDuringTheTakeOverLeavesNoDigest) {
  const Watched seen = Activate([&] { Click(form.Button5); });
  ExpectEndedAtOnce(seen, "the take-over");
  EXPECT_EQ(LastReportLine(), "・ハッシュ値(MD5)：");
  EXPECT_TRUE(CurrentDigest.empty());
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_TRUE(IsShown(form));
}

TEST_F(HangingStepsTest, WhileALookHangsTheFieldTakesTextAndTheButtonsStayOff) {
  SKIP_UNLESS_MOUNTED(faults);
  const std::string file = PlainFile("a.bin");
  PlainFile("a.bin.md5", "ffffffffffffffffffffffffffffffff  a.bin\n");
  faults.HangOn("read", "plain/a.bin.md5");
  std::string typed_state;
  const Watched seen = Watch([&] { form.AnalyzeFile(file); },
                             [&] {
                               // The user types the digest while the companion is read.
                               form.Edit1.SetText(kAbcDigest);
                               faults.ReleaseHang();
                             });
  ExpectAnswering(seen, "the companion's first line");
  EXPECT_EQ(seen.buttons, "0000000") << "nothing but the field acts before the report is rebuilt";
  // The companion's digest does not replace what the user typed meanwhile, and the analysis goes
  // on to its end once the medium answers.
  EXPECT_EQ(form.Edit1.Text(), kAbcDigest);
  EXPECT_EQ(CurrentDigest, kAbcDigest);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].type, TMsgDlgType::mtInformation) << "the typed digest matches";
  EXPECT_FALSE(ShowsBusyCursor(form.Memo1));
  EXPECT_EQ(EnabledButtons(), "1111010");
}

TEST_F(HangingStepsTest, ALookThatHangsAndThenAnswersGivesTheUsualResult) {
  SKIP_UNLESS_MOUNTED(faults);
  const std::string file = PlainFile("a.bin");
  PlainFile("a.bin.md5", std::string(kAbcDigest) + "  a.bin\n");
  faults.HangOn("readdir", "plain");
  const Watched seen = Watch([&] { form.AnalyzeFile(file); }, [&] { faults.ReleaseHang(); });
  ExpectAnswering(seen, "the long name (the folder's listing)");
  EXPECT_EQ(form.Edit1.Text(), kAbcDigest);
  EXPECT_EQ(LastReportLine(), "・比較結果：ハッシュ値が一致しました！");
  EXPECT_EQ(CurrentDigestPath, file);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_FALSE(ShowsBusyCursor(form.Memo1));
}

TEST_F(HangingStepsTest, AFileDroppedFromAFolderThatHangsAndClosing) {
  SKIP_UNLESS_MOUNTED(faults);
  const std::string file = PlainFile("a.bin");
  faults.HangOn("readdir", "plain");
  bool taken = false;
  const Watched seen = Watch([&] { taken = DropFiles(form.Memo1, {file}); }, [&] { form.Close(); });
  EXPECT_TRUE(taken);
  ExpectAnswering(seen, "a file dropped onto the report");
  ExpectEndedAtOnce(seen, "a file dropped onto the report");
  ExpectClosedQuietly();
}

class HangingFieldDropTest : public HangingStepsTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(HangingFieldDropTest, TheWindowAnswersAndClosingEndsTheDropAtOnce) {
  SKIP_UNLESS_MOUNTED(faults);
  const std::string sums = PlainFile("sums.md5", std::string(kAbcDigest) + "  a.bin\n");
  faults.HangOn(GetParam(), "plain/sums.md5");
  bool taken = false;
  const Watched seen = Watch([&] { taken = DropFiles(form.Edit1, {sums}); }, [&] { form.Close(); });
  const std::string what = std::string("a checksum file dropped onto the field, ") + GetParam();
  EXPECT_TRUE(taken);
  ExpectAnswering(seen, what);
  ExpectEndedAtOnce(seen, what);
  EXPECT_NE(form.Edit1.Text(), kAbcDigest) << "nothing was read";
  ExpectClosedQuietly();
}

// Its existence, then its first line.
INSTANTIATE_TEST_SUITE_P(EachLook, HangingFieldDropTest, ::testing::Values("getattr", "read"),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(HangingStepsTest, CancelEndsTheHashingAtOnceWhileAChecksumFileDroppedMeanwhileHangs) {
  SKIP_UNLESS_MOUNTED(faults);
  // The hashing waits on its own hang (at 4 MiB); a checksum file dropped onto the field then
  // hangs too, and Cancel gives up both.
  const std::string sums = PlainFile("sums.md5", std::string(kAbcDigest) + "  a.bin\n");
  faults.HangOn("read", "plain/sums.md5");
  Clock::time_point cancelled{};
  bool dropped = false;
  WhileBusy([&] {
    if (!dropped) {
      if (!faults.WaitForHang(milliseconds(0))) return false;  // the hashing's read hangs
      dropped = true;
      DropFiles(form.Edit1, {sums});  // returns when the drop's read is given up
      return true;
    }
    return true;
  });
  // The drop's read is the second hang: Cancel once it has begun.
  RepeatingAction cancel([&] {
    if (!faults.WaitForHang("read", "plain/sums.md5", milliseconds(0))) return false;
    cancelled = Clock::now();
    Click(form.Button5);
    return true;
  });
  const auto start = Clock::now();
  form.AnalyzeFile(faults.File("hang-at-4m.bin"));
  const auto ended = Clock::now();
  ASSERT_TRUE(dropped);
  ASSERT_NE(cancelled, Clock::time_point{});
  EXPECT_LT(ended - cancelled, milliseconds(500)) << "Cancel ends the analysis within 0.5 s";
  EXPECT_LT(ended - start, std::chrono::seconds(10)) << "the analysis waited for a hang";
  EXPECT_EQ(LastReportLine(), "・ハッシュ値(MD5)：");
  EXPECT_TRUE(CurrentDigest.empty());
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(EnabledButtons(), "1110000");
}

// MD5 Save into a folder whose writes hang. Nothing half written appears under the checksum
// file's name, whatever happens to the save.
class HangingSaveTest : public HangingStepsTest {
 protected:
  void HashPlainFile() {
    hashed = PlainFile("image.iso");
    form.AnalyzeFile(hashed);
    ASSERT_EQ(CurrentDigest, kAbcDigest);
    boxes.clear();
  }
  std::string hashed;
};

class HangingSaveCallTest : public HangingSaveTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(HangingSaveCallTest, ClosingEndsTheSaveAtOnceAndTheNameStaysFree) {
  SKIP_UNLESS_MOUNTED(faults);
  HashPlainFile();
  faults.HangOn(GetParam(), "plain/");
  bool name_taken_while_hanging = true;
  const Watched seen = Watch([&] { Click(form.Button6); },
                             [&] {
                               std::error_code ignored;
                               name_taken_while_hanging =
                                   std::filesystem::exists(hashed + ".md5", ignored);
                               form.Close();
                             });
  const std::string what = std::string("MD5 Save, hanging in ") + GetParam();
  ExpectAnswering(seen, what);
  ExpectEndedAtOnce(seen, what);
  EXPECT_FALSE(name_taken_while_hanging) << "a checksum file appeared before it was written";
  EXPECT_FALSE(IsShown(form));
  EXPECT_TRUE(boxes.boxes().empty()) << "a closed window asks nothing";
}

// The write of the new file's contents, then its sync to the disk.
INSTANTIATE_TEST_SUITE_P(EachCall, HangingSaveCallTest, ::testing::Values("write", "fsync"),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(HangingSaveTest, ASaveThatHangsAndThenAnswersWritesTheFile) {
  SKIP_UNLESS_MOUNTED(faults);
  HashPlainFile();
  faults.HangOn("write", "plain/");
  int clicks_while_hanging = 0;
  const Watched seen = Watch([&] { Click(form.Button6); },
                             [&] {
                               // A second click while the first save waits does nothing.
                               Click(form.Button6);
                               ++clicks_while_hanging;
                               faults.ReleaseHang();
                             });
  ExpectAnswering(seen, "MD5 Save, hanging in write");
  EXPECT_EQ(clicks_while_hanging, 1);
  std::ifstream saved(hashed + ".md5", std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(saved)), {});
  EXPECT_EQ(contents, std::string(kAbcDigest) + " image.iso\r\n");
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_FALSE(ShowsBusyCursor(form.Memo1));
}

TEST_F(HangingSaveTest, ASaveThatHangsAndThenFailsSaysWhy) {
  SKIP_UNLESS_MOUNTED(faults);
  // The folder that loses its updates: once the write answers, syncing the folder fails.
  hashed = faults.File("store/image.iso");
  WriteContents(hashed, "abc");
  form.AnalyzeFile(hashed);
  ASSERT_EQ(CurrentDigest, kAbcDigest);
  boxes.clear();
  faults.HangOn("write", "store/");
  const Watched seen = Watch([&] { Click(form.Button6); }, [&] { faults.ReleaseHang(); });
  ExpectAnswering(seen, "MD5 Save, hanging in write, then failing");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].type, TMsgDlgType::mtWarning);
  EXPECT_EQ(boxes.boxes()[0].text,
            "MD5ファイルを保存できませんでした。\n" +
                ToDisplay(std::make_error_code(std::errc::io_error).message()));
}

}  // namespace
