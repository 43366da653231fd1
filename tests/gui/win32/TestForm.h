#pragma once
// A small form of the widget set's controls for the component tests, laid out as the main window
// lays out its own, with a fixture that shows it.

#include <gtest/gtest.h>

#include "components/Controls.h"
#include "components/win32/WidgetSet.h"
#include "tests/support/WindowDriver.h"

class TestForm : public TForm {
 public:
  TestForm()
      : Label1(*this),
        Edit1(*this),
        Memo1(*this),
        Button1(*this),
        Button2(*this),
        ProgressBar1(*this) {
    SetCaption("試験フォーム");
    SetClientSize(489, 297);
    SetPosition({0, 0});
    Label1.SetBounds(10, 12, 184, 16);
    Label1.SetCaption("比較用ハッシュ値(MD5)：");
    Label1.SetFocusControl(&Edit1);
    Edit1.SetBounds(200, 8, 281, 24);
    Memo1.SetBounds(8, 72, 473, 169);
    Memo1.Append("対象ファイルをドロップして下さい。");
    Button1.SetBounds(8, 250, 89, 25);
    Button1.SetCaption("C&lear");
    Button2.SetBounds(104, 250, 89, 25);
    Button2.SetCaption("&Copy");
    ProgressBar1.SetBounds(0, 281, 489, 16);
    SetTabOrder({&Edit1, &Memo1, &Button1, &Button2});
    Edit1.SetFocus();
  }

  HWND Window() const { return Handle().hwnd; }

  TLabel Label1;
  TEdit Edit1;
  TMemo Memo1;
  TButton Button1;
  TButton Button2;
  TProgressBar ProgressBar1;
};

// One shown test form per test.
class ShownFormTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ShowAndWaitForWindow(form)); }

  TestForm form;
};

inline HWND WindowOf(const TWinControl& control) {
  return control.Handle().hwnd;
}

// The control's place in its form's client area, in pixels.
inline RECT ClientRectOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}
