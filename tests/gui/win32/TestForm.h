#pragma once
// A small form of the widget set's controls for the component tests, laid out as the main window
// (app/Unit1Layout.h), with a fixture that shows it.

#include <gtest/gtest.h>

#include "app/Unit1Layout.h"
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
    const Form1Layout& layout = kForm1Layout;
    SetClientSize(layout.ClientWidth, layout.ClientHeight);
    SetPosition({0, 0});
    PlaceControl(Label1, layout.Label1);
    Label1.SetCaption("比較用ハッシュ値(MD5)：");
    Label1.SetFocusControl(&Edit1);
    PlaceControl(Edit1, layout.Edit1);
    PlaceControl(Memo1, layout.Memo1);
    Memo1.Append("対象ファイルをドロップして下さい。");
    PlaceControl(Button1, layout.Button1);
    Button1.SetCaption("C&lear");
    PlaceControl(Button2, layout.Button2);
    Button2.SetCaption("&Copy");
    PlaceControl(ProgressBar1, layout.ProgressBar1);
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
