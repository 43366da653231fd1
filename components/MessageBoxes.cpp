// What a message box means on every widget set: its caption and its place.

#include "components/WidgetSetHooks.h"

const char* widgetset::MessageBoxCaption(TMsgDlgType type) {
  return type == TMsgDlgType::mtWarning ? "警告" : "情報";
}

TPoint widgetset::MessageBoxCorner(TPoint wanted, const Rect& frame, const Rect& work_area) {
  if (wanted.X < 0 && wanted.Y < 0) {
    // Centred on the screen.
    return {work_area.Left + ((work_area.Right - work_area.Left) - (frame.Right - frame.Left)) / 2,
            work_area.Top + ((work_area.Bottom - work_area.Top) - (frame.Bottom - frame.Top)) / 2};
  }
  // A negative coordinate leaves the box its own place on that axis.
  return {wanted.X >= 0 ? wanted.X : frame.Left, wanted.Y >= 0 ? wanted.Y : frame.Top};
}
