#pragma once
// The main window's layout: its client size and the bounds of each control, in the form's units
// (pixels at 96 DPI). The form places its controls from here, and so do the tests that build a
// form like it.

#include "components/Controls.h"

struct ControlBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

struct Form1Layout {
  int ClientWidth = 0;
  int ClientHeight = 0;
  ControlBounds Label1, Edit1, Memo1;
  ControlBounds Button4, Button7;                             // above the report
  ControlBounds Button1, Button2, Button6, Button5, Button3;  // below it
  ControlBounds ProgressBar1;
};

inline constexpr Form1Layout kForm1Layout{
    .ClientWidth = 489,
    .ClientHeight = 297,
    .Label1 = {10, 12, 184, 16},
    .Edit1 = {200, 8, 281, 24},
    .Memo1 = {8, 72, 473, 169},
    .Button4 = {248, 40, 89, 25},
    .Button7 = {344, 40, 89, 25},
    .Button1 = {8, 250, 89, 25},
    .Button2 = {104, 250, 89, 25},
    .Button6 = {200, 250, 89, 25},
    .Button5 = {296, 250, 89, 25},
    .Button3 = {392, 250, 89, 25},
    .ProgressBar1 = {0, 281, 489, 16},
};

inline void PlaceControl(TWinControl& control, const ControlBounds& bounds) {
  control.SetBounds(bounds.Left, bounds.Top, bounds.Width, bounds.Height);
}
