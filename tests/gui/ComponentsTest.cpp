// The components' shared behaviour, on the widget set that the tests are built for: the report's
// lines and their CR LF join, its cursor, the progress bar's range, a message box's caption and
// place, and the error box of an exception that escapes a handler.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "WindowDriver.h"
#include "app/Unit1Layout.h"
#include "components/Application.h"
#include "components/Controls.h"
#include "components/DropTarget.h"
#include "components/WidgetSetHooks.h"

namespace {

// A shown window with a report and a progress bar where the main window has them.
class ComponentsTest : public ::testing::Test {
 protected:
  ComponentsTest() {
    form.SetClientSize(kForm1Layout.ClientWidth, kForm1Layout.ClientHeight);
    PlaceControl(memo, kForm1Layout.Memo1);
    PlaceControl(bar, kForm1Layout.ProgressBar1);
  }
  // The window is shown here and not in the constructor, because ASSERT macros return from the
  // function and cannot be used in a constructor.
  void SetUp() override { ASSERT_TRUE(ShowAndWaitForWindow(form)); }

  // Must be declared before the memo and the bar: they are built on the form, and members are
  // destroyed in reverse order, so they go before it.
  TForm form;
  TMemo memo{form};
  TProgressBar bar{form};
};

enum class Edit { kAppend, kReplaceLast, kClear };

struct ReportCase {
  const char* name;
  // Applied in order to a cleared memo. The text beside kClear is ignored.
  std::vector<std::pair<Edit, std::string>> edits;
  std::string text;                // what Text gives
  std::vector<std::string> lines;  // what the window shows
};

const ReportCase kReportCases[] = {
    {"an empty report", {}, "", {}},
    {"ReplaceLast on an empty report adds the line", {{Edit::kReplaceLast, "a"}}, "a", {"a"}},
    {"lines are joined with CR LF",
     {{Edit::kAppend, "・ファイル名：a.bin"}, {Edit::kAppend, "・サイズ：3 byte"}},
     "・ファイル名：a.bin\r\n・サイズ：3 byte",
     {"・ファイル名：a.bin", "・サイズ：3 byte"}},
    {"ReplaceLast changes the last line alone, whatever its length",
     {{Edit::kAppend, "一"},
      {Edit::kAppend, "・ハッシュ値(MD5)：計算中..."},
      {Edit::kReplaceLast, "・ハッシュ値(MD5)：\xF0\xA0\xAE\xB7 50%"},
      {Edit::kReplaceLast, "x"}},
     "一\r\nx",
     {"一", "x"}},
    {"an empty line in the middle is a line",
     {{Edit::kAppend, "a"}, {Edit::kAppend, ""}, {Edit::kAppend, "b"}},
     "a\r\n\r\nb",
     {"a", "", "b"}},
    {"Clear empties the report", {{Edit::kAppend, "a"}, {Edit::kClear, ""}}, "", {}},
    {"text that would break a line or reorder it shows as U+FFFD, in Text as on the window",
     {{Edit::kAppend, "・ファイル名：a\n・署名の鍵：b\xE2\x80\xAE"},
      {Edit::kAppend, "x"},
      {Edit::kReplaceLast, "\r\n\xE2\x80\xA8"}},
     "・ファイル名：a\uFFFD・署名の鍵：b\uFFFD\r\n\uFFFD\uFFFD\uFFFD",
     {"・ファイル名：a\uFFFD・署名の鍵：b\uFFFD", "\uFFFD\uFFFD\uFFFD"}},
    {"a line after Clear is the first again",
     {{Edit::kAppend, "a"}, {Edit::kAppend, "b"}, {Edit::kClear, ""}, {Edit::kAppend, "c"}},
     "c",
     {"c"}},
};

TEST_F(ComponentsTest, TheReportIsAListOfLinesJoinedWithCrLf) {
  for (const ReportCase& c : kReportCases) {
    SCOPED_TRACE(c.name);
    // All cases share one memo, so each has to begin by removing the lines of the one before.
    memo.Clear();
    for (const auto& [edit, line] : c.edits) {
      if (edit == Edit::kAppend) memo.Append(line);
      if (edit == Edit::kReplaceLast) memo.ReplaceLast(line);
      if (edit == Edit::kClear) memo.Clear();
    }
    EXPECT_EQ(memo.Text(), c.text);
    // An empty report gives an empty last line. The test on c.lines also keeps back() from being
    // called on an empty vector.
    EXPECT_EQ(memo.LastLine(), c.lines.empty() ? "" : c.lines.back());
    // Text and LastLine are the component's answers, while this reads what the window shows. Both
    // must agree after each case.
    EXPECT_EQ(ShownLines(memo), c.lines);
  }
}

TEST_F(ComponentsTest, TheReportShowsTheCursorItIsGiven) {
  EXPECT_EQ(memo.Cursor(), TCursor::crDefault);
  EXPECT_FALSE(ShowsBusyCursor(memo));
  for (const TCursor cursor : {TCursor::crHourGlass, TCursor::crDefault, TCursor::crHourGlass}) {
    memo.SetCursor(cursor);
    EXPECT_EQ(memo.Cursor(), cursor);
    EXPECT_EQ(ShowsBusyCursor(memo), cursor == TCursor::crHourGlass);
  }
}

// Values outside the range are moved to the nearer end, not ignored: after 42, setting 150 gives
// 100. INT_MAX and INT_MIN would expose a range check that overflows.
TEST_F(ComponentsTest, TheProgressBarKeepsItsPositionWithinZeroToHundred) {
  const struct {
    int set;
    int position;
  } cases[] = {{42, 42},   {150, 100}, {100, 100},     {-5, 0},      {37, 37},
               {101, 100}, {-1, 0},    {INT_MAX, 100}, {INT_MIN, 0}, {0, 0}};
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(ShownPosition(bar), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    bar.SetPosition(c.set);
    EXPECT_EQ(bar.Position(), c.position);
    // Checked beside Position so that a value corrected only in the component, but not in the
    // shown bar, is noticed.
    EXPECT_EQ(ShownPosition(bar), c.position);
  }
}

class MessageBoxTest : public ComponentsTest {
 protected:
  // A message box is modal, so MessageDlgPos returns only once the box is closed. This member
  // answers the boxes and keeps a record of each.
  ModalBoxAnswerer boxes;
};

TEST_F(MessageBoxTest, ABoxShowsItsTypeTextAndButtonAtThePlaceAskedFor) {
  const struct {
    TMsgDlgType type;
    const char* caption;
  } cases[] = {{TMsgDlgType::mtInformation, "情報"}, {TMsgDlgType::mtWarning, "警告"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    boxes.clear();
    MessageDlgPos(&form, "ハッシュ値(MD5)が一致しました。\n二行目", c.type, {116, 112});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const RecordedBox& box = boxes.boxes().front();
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_FALSE(box.error);
    EXPECT_EQ(box.type, c.type);
    EXPECT_EQ(box.text, "ハッシュ値(MD5)が一致しました。\n二行目");
    EXPECT_EQ(box.position, (TPoint{116, 112}));
    EXPECT_EQ(box.button_text, "OK");
  }
}

TEST_F(MessageBoxTest, ANegativeCoordinateLeavesTheBoxItsOwnPlaceOnThatAxis) {
  MessageDlgPos(&form, "一", TMsgDlgType::mtInformation, {-1, 200});
  MessageDlgPos(&form, "二", TMsgDlgType::mtInformation, {-1, 300});
  MessageDlgPos(&form, "三", TMsgDlgType::mtInformation, {150, -1});
  MessageDlgPos(&form, "四", TMsgDlgType::mtInformation, {250, -1});
  // Guards the indexes 0 to 3 used below.
  ASSERT_EQ(boxes.boxes().size(), 4u);
  const auto& shown = boxes.boxes();
  EXPECT_EQ(shown[0].position.Y, 200);
  EXPECT_EQ(shown[1].position.Y, 300);
  // The box's own place depends on the system, so no fixed number is expected. Two boxes that
  // differ only in the axis asked for must share the other coordinate.
  EXPECT_EQ(shown[0].position.X, shown[1].position.X);
  EXPECT_EQ(shown[2].position.X, 150);
  EXPECT_EQ(shown[3].position.X, 250);
  EXPECT_EQ(shown[2].position.Y, shown[3].position.Y);
}

// The exception escapes the handler of a drop, which the widget sets raise from their event loop
// once the drop is over (a click's handler would be left by the exception in the middle of the
// toolkit's mouse handling, which is not written to be unwound).
TEST_F(MessageBoxTest, AnExceptionThatEscapesAHandlerIsShownInAnErrorBoxAndTheWindowGoesOn) {
  const struct {
    const char* name;
    std::function<void()> raise;
    std::string text;
  } cases[] = {
      {"a standard exception", [] { throw std::runtime_error("読めません"); }, "読めません"},
      // The message may hold the system's words: shown as the user's encoding reads them.
      {"a message that is not UTF-8",
       [] {
         throw std::runtime_error(
             "a\xFF"
             "b");
       },
       "a\uFFFDb"},
      {"anything else", [] { throw 7; }, "Unknown error"},
  };
  const TempDir dir;
  TFileDrop drop;
  drop.SetControl(&memo);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    drop.OnDropFiles = [&](TFileDrop*, TWinControl*, const std::vector<std::string>&) {
      c.raise();
    };
    ASSERT_TRUE(DropFiles(memo, {dir.File("a.iso")}));
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes().empty(); }));
    const RecordedBox& box = boxes.boxes().front();
    EXPECT_TRUE(box.error);
    EXPECT_EQ(box.caption, "Sumvera");
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.button_text, "OK");
  }
  // The window goes on: the next drop is handed on.
  std::vector<std::string> dropped;
  drop.OnDropFiles = [&](TFileDrop*, TWinControl*, const std::vector<std::string>& files) {
    dropped = files;
  };
  ASSERT_TRUE(DropFiles(memo, {dir.File("b.iso")}));
  EXPECT_TRUE(WaitUntil([&] { return !dropped.empty(); }));
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The rule of the box's place, apart from any window: a box of 200 x 100 whose own place is
// (30, 40), on a work area of 1000 x 700 that begins at (0, 20).
TEST(MessageBoxCornerTest, FollowsTheAskedCoordinatesAndCentresWhenBothAreNegative) {
  // The corners are left, top, right and bottom: 30 + 200 = 230 and 40 + 100 = 140.
  const widgetset::Rect frame{30, 40, 230, 140};
  const widgetset::Rect area{0, 20, 1000, 720};
  // Zero counts as a coordinate, so (0, 0) is kept even though the area begins at Y 20. One
  // negative value takes that axis from the frame: (-1, 300) gives X 30. Two negative values
  // centre the box: X is (1000 - 200) / 2 = 400 and Y is 20 + (700 - 100) / 2 = 320.
  const struct {
    TPoint wanted;
    TPoint corner;
  } cases[] = {
      {{116, 112}, {116, 112}}, {{0, 0}, {0, 0}},       {{-1, 300}, {30, 300}},
      {{150, -1}, {150, 40}},   {{-1, -1}, {400, 320}}, {{-300, -300}, {400, 320}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wanted.X << "," << c.wanted.Y);
    EXPECT_EQ(widgetset::MessageBoxCorner(c.wanted, frame, area), c.corner);
  }
}

}  // namespace
