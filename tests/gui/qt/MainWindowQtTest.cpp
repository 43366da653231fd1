// The main window as Qt shows it: the report's widget settings and colours, the window's size
// constraints and flags, the font, and the application's name.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "FormFixture.h"
#include "components/qt/WidgetSet.h"

namespace {

using MainWindowTest = FormFixture;

// Reads the finished main window through its native widgets and compares their properties with the
// intended look. The tests change nothing: the fixture supplies the form, and each test casts or
// queries the widget behind a component. The casts are unchecked, so they depend on the widget
// classes that the components create.
QPlainTextEdit& Memo(const TForm1& form) {
  return static_cast<QPlainTextEdit&>(NativeWidget(form.Memo1));
}

TEST_F(MainWindowTest, ReportShowsTheDropPromptInInfoColours) {
  const QPlainTextEdit& memo = Memo(form);
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("対象ファイルをドロップして下さい。"));
  EXPECT_TRUE(memo.isReadOnly());
  EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  const QPalette palette = memo.palette();
  // The colours are compared with the palette's own tooltip roles and not with fixed values, so
  // the test holds under every desktop theme.
  EXPECT_EQ(palette.color(QPalette::Base), palette.color(QPalette::ToolTipBase));
  EXPECT_EQ(palette.color(QPalette::Text), palette.color(QPalette::ToolTipText));
  // The selection stays visible while another control has the focus.
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
            palette.color(QPalette::Active, QPalette::Highlight));
}

TEST_F(MainWindowTest, WindowIsFixedSizeAtTheTopLeftWithoutMaximise) {
  const QWidget& window = NativeWidget(form);
  EXPECT_EQ(window.size(), QSize(489, 297));
  // Equal minimum and maximum sizes are what stop the user from resizing the window.
  EXPECT_EQ(window.minimumSize(), QSize(489, 297));
  EXPECT_EQ(window.maximumSize(), QSize(489, 297));
  EXPECT_EQ(window.pos(), QPoint(0, 0));
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
}

TEST_F(MainWindowTest, TheApplicationIsNamedSumvera) {
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Sumvera"));
  EXPECT_EQ(NativeWidget(form).windowTitle(), QStringLiteral("Sumvera Ver 1.0"));
}

TEST_F(MainWindowTest, BarRunsFromZeroToAHundredWithoutFocusAndTheFieldTakesNoInputMethod) {
  const auto& bar = static_cast<const QProgressBar&>(NativeWidget(form.ProgressBar1));
  EXPECT_EQ(bar.minimum(), 0);
  EXPECT_EQ(bar.maximum(), 100);
  EXPECT_EQ(bar.focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(NativeWidget(form.Edit1).testAttribute(Qt::WA_InputMethodEnabled));
  EXPECT_FALSE(NativeWidget(form.Memo1).testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(MainWindowTest, UsesAJapaneseMonospaceFontAtSixteenPixels) {
  // Qt gives -1 here for a font whose size was set in points, so this also shows that the size was
  // set in pixels.
  EXPECT_EQ(NativeWidget(form).font().pixelSize(), 16);
  EXPECT_EQ(Memo(form).font().pixelSize(), 16);
  // The list holds the families asked for, not the face that Qt found, so the test passes on a
  // machine without this font.
  EXPECT_TRUE(NativeWidget(form).font().families().contains(QStringLiteral("IPAGothic")));
}

}  // namespace
