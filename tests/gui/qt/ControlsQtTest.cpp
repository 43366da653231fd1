// The window components as Qt shows them: the cursor over the report, keys with Shift held, and a
// message box centred on the screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "FormFixture.h"
#include "WindowDriver.h"
#include "components/qt/WidgetSet.h"

namespace {

// Drives the real Qt widgets behind the components with synthetic key clicks and compares what Qt
// holds with what the components report. NativeWidget gives the bare widget, and Memo casts it
// without a check, so it suits only a TMemo. The first two tests build a form of their own, while
// the later ones take the fixture's form, where the program's handlers answer the keys and the
// message boxes are recorded.
QPlainTextEdit& Memo(const TMemo& memo) {
  return static_cast<QPlainTextEdit&>(NativeWidget(memo));
}

TEST(ControlsQtTest, TheReportsCursorIsTheViewportsWaitOrTextCursor) {
  TForm form;
  TMemo memo(form);
  const QWidget& viewport = *Memo(memo).viewport();
  memo.SetCursor(TCursor::crHourGlass);
  EXPECT_EQ(viewport.cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(memo.Cursor(), TCursor::crHourGlass);
  memo.SetCursor(TCursor::crDefault);
  EXPECT_EQ(viewport.cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(memo.Cursor(), TCursor::crDefault);
}

TEST(ControlsQtTest, TheActivationsHandlerRunsOnceTheActivationsDeliveryHasReturned) {
  // Qt delivers the activation from within its handling of the display's events: a long handler
  // (the first analysis) must not run in there.
  TForm form;
  int activations = 0;
  bool within_delivery = false;
  bool delivering = false;
  form.OnActivate = [&] {
    ++activations;
    within_delivery = delivering;
  };
  QEvent activate(QEvent::WindowActivate);
  delivering = true;
  QCoreApplication::sendEvent(&NativeWidget(form), &activate);
  delivering = false;
  ASSERT_TRUE(WaitUntil([&] { return activations > 0; }));
  EXPECT_FALSE(within_delivery);
  EXPECT_EQ(activations, 1);
}

TEST(ControlsQtTest, KeyHandlersSeeTheLetterInUpperCaseWhateverTheShiftState) {
  TForm form;
  TEdit edit(form);
  using Press = std::pair<char32_t, bool>;
  std::vector<Press> seen;
  edit.OnKeyDown = [&](const TKeyPress& key) {
    seen.emplace_back(key.Key, key.Ctrl);
    // Returning true keeps Ctrl+Shift+A from the field, while 'b' and '7' go on into it, which
    // leaves "b7".
    return key.Ctrl;  // uses up the Ctrl keys only
  };
  QTest::keyClick(&NativeWidget(edit), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(&NativeWidget(edit), 'b');
  QTest::keyClick(&NativeWidget(edit), Qt::Key_7);
  // The modifier keys themselves come too, as keys without a character.
  std::vector<Press> characters;
  std::copy_if(seen.begin(), seen.end(), std::back_inserter(characters),
               [](const Press& press) { return press.first != 0; });
  EXPECT_EQ(characters, (std::vector<Press>{{U'A', true}, {U'B', false}, {U'7', false}}));
  EXPECT_EQ(edit.Text(), "b7");

  seen.clear();
  QTest::keyClick(&NativeWidget(edit), Qt::Key_Left);
  EXPECT_EQ(seen, (std::vector<Press>{{0, false}}));
  QTest::keyClick(&NativeWidget(edit), Qt::Key_Tab);
  // Left's entry is still in the list, so only the newest one is compared.
  EXPECT_EQ(seen.back(), (Press{U'\t', false}));
}

using CommandsQtTest = FormFixture;

TEST_F(CommandsQtTest, CtrlShiftAInTheReportSelectsAllToo) {
  QTest::keyClick(&Memo(form.Memo1), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Memo(form.Memo1).textCursor().selectedText(), Memo(form.Memo1).toPlainText());
  EXPECT_FALSE(Memo(form.Memo1).toPlainText().isEmpty());
}

class CompareQtTest : public FormFixture {
 protected:
  CompareQtTest() {
    CurrentDigest = "0123456789abcdef0123456789abcdef";
    form.Edit1.SetText(CurrentDigest);
  }
  // Empties the digest that the constructor set, so that it does not outlast the test.
  ~CompareQtTest() override { CurrentDigest.clear(); }
};

TEST_F(CompareQtTest, BothNegativeCoordinatesCentreTheBoxOnTheScreen) {
  QSize box_size;
  boxes.SetObserver([&](const RecordedBox&) {
    // The size has to be taken while the box is open, because there is no active modal widget to
    // ask once CompareAndReport has returned.
    box_size = QApplication::activeModalWidget()->frameGeometry().size();
  });
  form.SetPosition({-300, -300});
  ASSERT_TRUE(WaitUntil([&] { return form.Position() == TPoint{-300, -300}; }));
  form.CompareAndReport(false);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  const QRect box(QPoint(boxes.boxes().back().position.X, boxes.boxes().back().position.Y),
                  box_size);
  const QPoint screen_centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // The Manhattan length adds both distances, so 2 allows one pixel on each axis, as when an odd
  // size is halved in whole pixels.
  EXPECT_LE((box.center() - screen_centre).manhattanLength(), 2)
      << box.center().x() << "," << box.center().y();
}

}  // namespace
