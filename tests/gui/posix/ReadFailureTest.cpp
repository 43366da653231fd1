// Files on media that fail or stop answering, analysed on the real window: a read that fails part
// way gives no digest and a warning that says why; a read that hangs keeps the window answering,
// and Cancel or closing the window ends the analysis at once. The files come from a FUSE file
// system that fails on purpose (tests/fault/faultfs.py).

#include <chrono>
#include <cstdio>
#include <system_error>

#include "FaultFs.h"
#include "FormFixture.h"
#include "components/LocalText.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";

class ReadFailureTest : public FormFixture {
 protected:
  FaultFs faults;
};

TEST_F(ReadFailureTest, AReadThatFailsPartWayGivesNoDigestAndAWarningThatSaysWhy) {
  SKIP_UNLESS_MOUNTED(faults);
  // A digest from before and an expected digest in the field: neither may lead to a verdict.
  form.AnalyzeFile(dir.Write("abc.bin", "abc"));
  ASSERT_EQ(CurrentDigest, kAbcDigest);
  form.Edit1.SetText(kAbcDigest);
  boxes.clear();

  std::string state_under_box;
  bool busy_under_box = true;
  boxes.SetObserver([&](const RecordedBox&) {
    state_under_box = EnabledButtons();
    busy_under_box = ShowsBusyCursor(form.Memo1);
  });
  form.AnalyzeFile(faults.File("fail-at-3m.bin"));

  ASSERT_EQ(boxes.boxes().size(), 1u);
  const RecordedBox& box = boxes.boxes()[0];
  EXPECT_EQ(box.caption, "警告");
  EXPECT_EQ(box.type, TMsgDlgType::mtWarning);
  EXPECT_EQ(box.text, "ファイルを読み込めませんでした。\n" +
                          ToDisplay(std::make_error_code(std::errc::io_error).message()));
  EXPECT_EQ(box.position, (TPoint{116, 112})) << "where the window's other boxes go";
  EXPECT_EQ(state_under_box, "0000000");
  EXPECT_FALSE(busy_under_box) << "the box comes over a normal cursor";

  EXPECT_EQ(LastReportLine(), "・ハッシュ値(MD5)：") << "no digest and no comparison line";
  EXPECT_TRUE(CurrentDigest.empty());
  EXPECT_EQ(EnabledButtons(), "1110000") << "MD5 up and MD5 Save stay off";
  // Copy has the focus once the window is active again after the box.
  form.BringToFront();
  EXPECT_TRUE(WaitUntil([&] { return HasFocus(form.Button2); }));
}

TEST_F(ReadFailureTest, AFileThatCannotBeOpenedStaysQuiet) {
  SKIP_UNLESS_MOUNTED(faults);
  form.AnalyzeFile(faults.File("no-open.bin"));
  EXPECT_EQ(LastReportLine(), "・ハッシュ値(MD5)：");
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(EnabledButtons(), "1110000");
}

TEST_F(ReadFailureTest, WhileAReadHangsTheWindowAnswersAndCancelEndsTheAnalysisAtOnce) {
  SKIP_UNLESS_MOUNTED(faults);
  form.Edit1.SetText(kAbcDigest);
  // Every turn of the window's event handling is recorded; 600 ms into the hang, Cancel.
  const auto start = Clock::now();
  const Watched seen = WatchWhileHung(
      [this] { return faults.WaitForHang(milliseconds(0)); }, milliseconds(600),
      [&] { form.AnalyzeFile(faults.File("hang-at-4m.bin")); }, [&] { Click(form.Button5); });
  // The read hangs for 30 s: everything below happened while it hung.
  EXPECT_LT(seen.ended - start, std::chrono::seconds(10)) << "the analysis waited for the read";

  ASSERT_NE(seen.acted, Clock::time_point{}) << "the read never hung";
  EXPECT_EQ(seen.buttons, "0000100") << "Cancel alone, and it can be clicked";
  EXPECT_LT(seen.ended - seen.acted, milliseconds(500)) << "Cancel ends the analysis within 0.5 s";
  // Events were handled all along the hang, not only when it ended.
  ASSERT_GE(seen.gaps.size(), 1u);
  std::printf("events handled %zu times in 600 ms of hanging; median gap %ld ms, longest %ld ms\n",
              seen.gaps.size() + 1, seen.MedianGap(), seen.LongestGap());
  EXPECT_LE(seen.MedianGap(), 100);
  EXPECT_LE(seen.LongestGap(), 500);

  // The state of a cancelled hashing.
  EXPECT_EQ(LastReportLine(), "・ハッシュ値(MD5)：");
  EXPECT_TRUE(CurrentDigest.empty());
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(EnabledButtons(), "1110000");
  EXPECT_EQ(form.ProgressBar1.Position(), 0);
}

TEST_F(ReadFailureTest, ClosingTheWindowDuringAHangingReadEndsTheAnalysisAtOnce) {
  SKIP_UNLESS_MOUNTED(faults);
  Clock::time_point closed{};
  WhileBusy([&] {
    if (!faults.WaitForHang(milliseconds(0))) return false;
    closed = Clock::now();
    form.Close();
    return true;
  });
  const auto start = Clock::now();
  form.AnalyzeFile(faults.File("hang-at-4m.bin"));
  ASSERT_NE(closed, Clock::time_point{}) << "the read never hung";
  EXPECT_LT(Clock::now() - closed, milliseconds(500));
  // The read hangs for 30 s: the window was closed, and the analysis ended, while it hung.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "the analysis waited for the read";
  EXPECT_FALSE(IsShown(form));
  EXPECT_EQ(LastReportLine(), "・ハッシュ値(MD5)：");
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
