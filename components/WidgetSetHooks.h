#pragma once
// The toolkit's side of the shared components. components/*.cpp holds what a component means (the
// report's lines and its cursor, the progress bar's range, the drop target's state, a box's
// caption and place, the error box, the window's font, the decoding of outside text for a report
// line); each widget set (components/qt, components/win32) implements the hooks below, which only
// show that state in the toolkit's own objects. The form never includes this.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/Application.h"
#include "components/Controls.h"
#include "components/DropTarget.h"

namespace widgetset {

// The report's window: emptied, given one more line (`first` when it held none), or its last
// line `previous` replaced by `line`.
void ShowMemoCleared(TMemo& memo);
void ShowMemoLineAppended(TMemo& memo, const std::string& line, bool first);
void ShowMemoLastLineReplaced(TMemo& memo, const std::string& previous, const std::string& line);

// The cursor that the report's window shows over its text.
void ShowMemoCursor(TMemo& memo, TCursor cursor);

// The progress bar's window shows `position`, which is within the bar's range.
void ShowProgressPosition(TProgressBar& bar, int position);

}  // namespace widgetset

// The widget set's side of a drop target: its toolkit objects, which it makes with the component
// (widgetset::NewDropTarget) and which hand the component its drops.
struct TFileDrop::Impl {
  Impl() = default;
  virtual ~Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Takes over `control`'s drops (with `accept` as the control's state), or lets go of the
  // control it has; AcceptDrops switches the control's drops on or off.
  virtual void Attach(TWinControl& control, bool accept) = 0;
  virtual void Detach() = 0;
  virtual void AcceptDrops(bool accept) = 0;

 protected:
  // A drop has brought `paths`: handed on while the component is active and has its control.
  static void Deliver(TFileDrop& drop, std::vector<std::string> paths) {
    drop.Deliver(std::move(paths));
  }
  // The component's control is being destroyed: the component lets go of it.
  static void ControlGone(TFileDrop& drop) { drop.ControlGone(); }
};

namespace widgetset {

std::unique_ptr<TFileDrop::Impl> NewDropTarget(TFileDrop& owner);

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

// A modal error box with an error icon, `caption`, `text` and one OK button, shown until the user
// closes it.
void ShowErrorBox(const std::string& caption, const std::string& text);

// What the window shows an exception that escaped the program's code as: ShowException of its
// message. Called in a catch block; never throws, even when the box cannot be shown.
void ShowCurrentException() noexcept;

// The window's font: a Japanese face, this many pixels high in the form's units.
inline constexpr int kWindowFontPixels = 16;
// Its faces, best first (UTF-8): the first one installed is used. The window's own face under its
// Japanese and English names, the Japanese interface faces of Windows 10 and 11, the Japanese
// faces of Linux desktops, and last the system's monospace face where it names one.
inline constexpr std::array<std::string_view, 8> kWindowFontFaces = {
    "ＭＳ ゴシック", "MS Gothic", "Yu Gothic UI",          "Meiryo UI",
    "MS UI Gothic",  "IPAGothic", "Noto Sans Mono CJK JP", "monospace",
};

// Outside bytes in `codeset` as UTF-8 for display, each byte that is no character of it as U+FFFD;
// typed text (UTF-8) as bytes in `codeset`, a character that it lacks as '?'. On Windows every
// outside text is UTF-8 whatever the codeset.
std::string DecodeOutsideText(std::string_view bytes, std::string_view codeset);
std::string EncodeTypedText(std::string_view text, std::string_view codeset);

}  // namespace widgetset
