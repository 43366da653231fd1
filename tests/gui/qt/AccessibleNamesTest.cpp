// What assistive technology reads of the window: the names and descriptions of its controls as
// Qt's accessibility layer gives them (the same interfaces that the AT-SPI bridge serves to
// screen readers such as Orca).

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>

#include "WindowDriver.h"
#include "app/Unit1.h"
#include "components/qt/WidgetSet.h"

namespace {

// The text as UTF-8, which GoogleTest prints readably.
std::string AccessibleText(QWidget* widget, QAccessible::Text kind) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  if (accessible == nullptr) {
    ADD_FAILURE() << "no accessible interface for " << widget->objectName().toStdString();
    return {};
  }
  return accessible->text(kind).toStdString();
}

class AccessibleNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ShowAndWaitForWindow(form)); }
  TForm1 form;
};

TEST_F(AccessibleNamesTest, ControlsAreNamedInTheWindowsOwnWords) {
  struct Case {
    const char* control;
    QWidget* widget;
    QAccessible::Role role;
    const char* name;
  };
  const Case cases[] = {
      // The field is named by its label, which stays as it was.
      {"Edit1", &NativeWidget(form.Edit1), QAccessible::EditableText, "比較用ハッシュ値(MD5)："},
      {"Memo1", &NativeWidget(form.Memo1), QAccessible::EditableText, "レポート"},
      {"ProgressBar1", &NativeWidget(form.ProgressBar1), QAccessible::ProgressBar,
       "ハッシュ値(MD5)の計算"},
      // Buttons by their captions, without the mnemonic's '&'.
      {"Button4", &NativeWidget(form.Button4), QAccessible::Button, "MD5↑"},
      {"Button7", &NativeWidget(form.Button7), QAccessible::Button, "Compare"},
      {"Button1", &NativeWidget(form.Button1), QAccessible::Button, "Clear"},
      {"Button2", &NativeWidget(form.Button2), QAccessible::Button, "Copy"},
      {"Button6", &NativeWidget(form.Button6), QAccessible::Button, "MD5 Save"},
      {"Button5", &NativeWidget(form.Button5), QAccessible::Button, "Cancel"},
      {"Button3", &NativeWidget(form.Button3), QAccessible::Button, "Close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(AccessibleText(c.widget, QAccessible::Name), c.name);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.role);
  }
  const auto& label = static_cast<const QLabel&>(NativeWidget(form.Label1));
  EXPECT_EQ(label.buddy(), &NativeWidget(form.Edit1));
  EXPECT_EQ(label.text().toStdString(), "比較用ハッシュ値(MD5)：");
}

TEST_F(AccessibleNamesTest, WindowReportAndProgressBarAreDescribed) {
  // The window is named by its caption, as the title bar and the window list show it.
  QWidget* window = &NativeWidget(form);
  EXPECT_EQ(AccessibleText(window, QAccessible::Name), window->windowTitle().toStdString());
  EXPECT_EQ(AccessibleText(window, QAccessible::Description),
            "ファイルのハッシュ値(MD5)を計算して照合する");
  EXPECT_EQ(AccessibleText(&NativeWidget(form.Memo1), QAccessible::Description),
            "ファイル名、バージョン、サイズ、更新日付とハッシュ値(MD5)。"
            "対象ファイルをドロップして下さい。");
  EXPECT_EQ(AccessibleText(&NativeWidget(form.ProgressBar1), QAccessible::Description),
            "ハッシュ値(MD5)の計算の進行状況");
}

TEST_F(AccessibleNamesTest, ButtonsOfferTheirMnemonicsAsAltShortcuts) {
  const std::pair<TButton*, const char*> cases[] = {
      {&form.Button4, "Alt+M"}, {&form.Button7, "Alt+P"}, {&form.Button1, "Alt+L"},
      {&form.Button2, "Alt+C"}, {&form.Button6, "Alt+S"}, {&form.Button5, "Alt+A"},
      {&form.Button3, "Alt+O"},
  };
  for (const auto& [button, shortcut] : cases) {
    SCOPED_TRACE(shortcut);
    // Qt writes the letter as the caption has it; what matters is which letter it is.
    EXPECT_STRCASEEQ(AccessibleText(&NativeWidget(*button), QAccessible::Accelerator).c_str(),
                     shortcut);
  }
}

}  // namespace
