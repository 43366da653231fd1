#pragma once
// The toolkit's side of the shared components. components/*.cpp holds what a component means (the
// report's lines, the progress bar's range, the drop target's state, a box's caption and place);
// each widget set (components/qt, components/win32) implements the hooks below, which only show
// that state in the toolkit's own objects. The form never includes this.

#include <string>

#include "components/Application.h"
#include "components/Controls.h"
#include "components/DropTarget.h"

namespace widgetset {

// The report's window: emptied, given one more line (`first` when it held none), or its last
// line `previous` replaced by `line`.
void ShowMemoCleared(TMemo& memo);
void ShowMemoLineAppended(TMemo& memo, const std::string& line, bool first);
void ShowMemoLastLineReplaced(TMemo& memo, const std::string& previous, const std::string& line);

// The progress bar's window shows `position`, which is within the bar's range.
void ShowProgressPosition(TProgressBar& bar, int position);

// The drop target takes over `control`'s drops (with `accept` as the control's state), or lets go
// of the control it has; `AcceptDrops` switches the control's drops on or off.
void AttachDropTarget(TFileDrop::Impl& drop, TWinControl& control, bool accept);
void DetachDropTarget(TFileDrop::Impl& drop);
void AcceptDrops(TFileDrop::Impl& drop, bool accept);

// A rectangle on the screen, right and bottom exclusive.
struct Rect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// The caption of a box of `type`.
const char* MessageBoxCaption(TMsgDlgType type);

// The top-left corner of a box whose frame is at `frame` on its own, asked to go to `wanted`
// (MessageDlgPos' rule), on a screen whose work area is `work_area`.
TPoint MessageBoxCorner(TPoint wanted, const Rect& frame, const Rect& work_area);

}  // namespace widgetset
