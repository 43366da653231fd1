// The main window as it opens: geometry, texts, states, focus and tab order.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QTest>

#include "app/Unit1.h"

namespace {

struct ControlCase {
  const char* name;
  QWidget* (*get)(TForm1&);
  QRect geometry;
  const char16_t* text;  // nullptr: no caption to check
  bool enabled;
};

template <auto Member>
QWidget* Get(TForm1& form) {
  return &(form.*Member);
}

const ControlCase kControls[] = {
    {"Label1", Get<&TForm1::Label1>, {10, 12, 184, 16}, u"比較用ハッシュ値(MD5)：", true},
    {"Edit1", Get<&TForm1::Edit1>, {200, 8, 281, 24}, u"", true},
    {"Button4", Get<&TForm1::Button4>, {248, 40, 89, 25}, u"&MD5↑", false},
    {"Button7", Get<&TForm1::Button7>, {344, 40, 89, 25}, u"Com&pare", false},
    {"Memo1", Get<&TForm1::Memo1>, {8, 72, 473, 169}, nullptr, true},
    {"Button1", Get<&TForm1::Button1>, {8, 250, 89, 25}, u"C&lear", true},
    {"Button2", Get<&TForm1::Button2>, {104, 250, 89, 25}, u"&Copy", false},
    {"Button6", Get<&TForm1::Button6>, {200, 250, 89, 25}, u"MD5 &Save", false},
    {"Button5", Get<&TForm1::Button5>, {296, 250, 89, 25}, u"C&ancel", false},
    {"Button3", Get<&TForm1::Button3>, {392, 250, 89, 25}, u"Cl&ose", true},
    {"ProgressBar1", Get<&TForm1::ProgressBar1>, {0, 281, 489, 16}, nullptr, true},
};

QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  return {};
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  TForm1 form;
};

TEST_F(MainWindowTest, ControlsHaveTheirGeometryTextAndEnabledState) {
  for (const ControlCase& control : kControls) {
    SCOPED_TRACE(control.name);
    QWidget* widget = control.get(form);
    EXPECT_EQ(widget->geometry(), control.geometry);
    if (control.text != nullptr) {
      EXPECT_EQ(TextOf(widget), QString::fromUtf16(control.text));
    }
    EXPECT_EQ(widget->isEnabled(), control.enabled);
  }
}

TEST_F(MainWindowTest, ReportShowsTheDropPromptInInfoColours) {
  EXPECT_EQ(form.Memo1.toPlainText(), QStringLiteral("対象ファイルをドロップして下さい。"));
  EXPECT_TRUE(form.Memo1.isReadOnly());
  EXPECT_EQ(form.Memo1.lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(form.Memo1.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(form.Memo1.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const QPalette palette = form.Memo1.palette();
  EXPECT_EQ(palette.color(QPalette::Base), palette.color(QPalette::ToolTipBase));
  EXPECT_EQ(palette.color(QPalette::Text), palette.color(QPalette::ToolTipText));
  // The selection stays visible while another control has the focus.
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
            palette.color(QPalette::Active, QPalette::Highlight));
}

TEST_F(MainWindowTest, WindowIsFixedSizeAtTheTopLeftWithoutMaximise) {
  EXPECT_EQ(form.size(), QSize(489, 297));
  EXPECT_EQ(form.minimumSize(), QSize(489, 297));
  EXPECT_EQ(form.maximumSize(), QSize(489, 297));
  EXPECT_EQ(form.pos(), QPoint(0, 0));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
}

TEST_F(MainWindowTest, CaptionIsTheTitleFollowedByTheAssembledSuffix) {
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Sumvera Ver 1.0"));
  EXPECT_EQ(std::string(CaptionSuffix.data()), " Ver 1.0");
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Sumvera"));
}

TEST_F(MainWindowTest, TabMovesThroughTheEnabledControlsInDesignedOrder) {
  form.activateWindow();
  form.Edit1.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Edit1.hasFocus(); }));
  // Enable every button to see the whole order; disabled ones are skipped otherwise.
  for (QPushButton* b : {&form.Button1, &form.Button2, &form.Button3, &form.Button4, &form.Button5,
                         &form.Button6, &form.Button7})
    b->setEnabled(true);
  const QWidget* expected[] = {&form.Memo1,   &form.Button1, &form.Button2,
                               &form.Button6, &form.Button5, &form.Button3,
                               &form.Button4, &form.Button7, &form.Edit1};
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, TabSkipsDisabledButtonsAndNeverStopsOnTheProgressBar) {
  form.activateWindow();
  form.Edit1.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Edit1.hasFocus(); }));
  const QWidget* expected[] = {&form.Memo1, &form.Button1, &form.Button3, &form.Edit1};
  for (const QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  EXPECT_EQ(form.ProgressBar1.focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, StartsWithFocusOnTheEntryFieldAndTheBarAtZero) {
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.isActiveWindow(); }));
  EXPECT_EQ(QApplication::focusWidget(), &form.Edit1);
  EXPECT_EQ(form.ProgressBar1.value(), 0);
  EXPECT_EQ(form.ProgressBar1.minimum(), 0);
  EXPECT_EQ(form.ProgressBar1.maximum(), 100);
  EXPECT_FALSE(form.Edit1.testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_TRUE(form.FileDrop1.Active());
  EXPECT_TRUE(form.FileDrop2.Active());
  EXPECT_EQ(form.FileDrop1.Control(), &form.Memo1);
  EXPECT_EQ(form.FileDrop2.Control(), &form.Edit1);
}

TEST_F(MainWindowTest, UsesAJapaneseMonospaceFontAtSixteenPixels) {
  EXPECT_EQ(form.font().pixelSize(), 16);
  EXPECT_EQ(form.Memo1.font().pixelSize(), 16);
  EXPECT_TRUE(form.font().families().contains(QStringLiteral("IPAGothic")));
}

TEST_F(MainWindowTest, ConstructionEmptiesTheCurrentDigestAndKeepsTheFirstFormAsForm1) {
  EXPECT_EQ(Form1, &form);
  CurrentDigest = "0123456789abcdef0123456789abcdef";
  TForm1 second;
  EXPECT_TRUE(CurrentDigest.empty());
  EXPECT_EQ(Form1, &form);
}

}  // namespace
