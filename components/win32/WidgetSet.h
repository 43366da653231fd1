#pragma once
// The Win32 widget set's own side of the window components: the window behind each component
// object, and the few services that the components and the window-test driver share. Only
// components/win32 and tests/support/win32 include this; the form sees Controls.h alone.
//
// Every control is a child window of its form. A control object outlives its window when the
// form is closed while a handler still runs (an analysis winds down after the user closed the
// window): its calls then do nothing, and its getters give the values of the window's last
// moment.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "components/Application.h"
#include "components/Controls.h"
#include "components/WidgetSetHooks.h"

namespace win32 {

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// A length in the form's units (pixels at 96 DPI) at `dpi`.
int Scale(int value, UINT dpi);

// The window's font at `dpi`: the first of the window's faces that is installed, at its pixel size
// (at 96 DPI), else a Japanese face that the system has.
UniqueFont CreateWindowFont(UINT dpi);
// The face that CreateWindowFont uses, chosen once.
const std::wstring& WindowFontFace();

// What a window procedure does with an exception of the program's code: shown, and the program
// goes on with its next message. No exception may unwind through the system's frames.
template <typename Work>
LRESULT Guarded(LRESULT failed, Work&& work) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    widgetset::ShowCurrentException();
    return failed;
  }
}

// One message of an event loop, handled as the program's main loop handles it: the dialog keys
// of the form that it is for (Tab, Alt+letter, Enter, Esc), else translated and dispatched.
void DispatchLoopMessage(MSG& message);

// Listeners called once at every turn of event handling (each ProcessMessages, each pass of the
// main loop) for as long as they are registered, by key: what a handler that processes window
// events lets through at each of its steps, as the window tests see it.
void AddEventTurnListener(const void* key, std::function<void()> listener);
void RemoveEventTurnListener(const void* key);
void NotifyEventTurn();

// The window of the program's form that exists now (the last one made), or null: the owner of the
// clipboard and of boxes without a form.
HWND MainWindow();

// Does `work` on `window` once the form that it belongs to has shown for the first time, or at
// once when it has (or when the window is no form's): what the window's first showing need not wait
// for, the screen readers' annotations and the shell's drop registrations, which load libraries of
// their own. Held work is done in order, as the form shows, before the event loop runs; a window
// that has gone by then is left out.
void WhenShown(HWND window, std::function<void()> work);

// Screen readers' name and description of a window (no effect where the system's accessibility
// annotation service is missing); given before the window's form has shown, they are set as it
// shows.
void SetAccessibleName(HWND window, const std::string& name);
void SetAccessibleDescription(HWND window, const std::string& description);
void ClearAccessibleTexts(HWND window);
// The COM apartment of the application object's thread, started at the first call.
void StartComApartment();

enum class ControlKind { kLabel, kEdit, kMemo, kButton, kProgressBar };

}  // namespace win32

struct TWinControl::Impl {
  Impl(TForm& owner, win32::ControlKind kind);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The control object that this belongs to (set by its constructor).
  TWinControl* control = nullptr;
  TForm::Impl* form;
  const win32::ControlKind kind;
  // The child window; null once it is gone.
  HWND hwnd = nullptr;
  // Place and size in the form's units.
  RECT bounds{};
  // What the window was last given: its place in pixels (it is made at 0,0 with no size) and font.
  RECT placed_at{};
  HFONT font_given = nullptr;

  // The window's values at its end, for the getters afterwards.
  bool enabled_at_end = false;
  std::wstring text_at_end;

  // WM_COMMAND notifications from the control (EN_CHANGE, BN_CLICKED).
  std::function<void(WORD code)> command;
  // Key presses on an edit or memo: true when the key is used up.
  std::function<bool(const TKeyPress& key)> key_down;
  // The WM_CHAR that follows a used-up key press is dropped.
  bool drop_next_char = false;

  // A label's control.
  TWinControl* focus_control = nullptr;

  // Told when the control object goes (a drop target lets go of it then), by key.
  std::vector<std::pair<const void*, std::function<void()>>> on_gone;
  void RemoveGoneListener(const void* key);

  // Puts the window at `bounds` for the form's DPI and gives it the form's font.
  void ApplyBoundsAndFont();
  // Keeps the window's values for after its end; called as the window goes.
  void WindowGoing();
};

struct TForm::Impl {
  explicit Impl(TForm& owner);
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  TForm& owner;
  // Null once the window is gone.
  HWND hwnd = nullptr;
  UINT dpi = USER_DEFAULT_SCREEN_DPI;
  SIZE client{0, 0};  // in the form's units
  win32::UniqueFont font;
  std::vector<TWinControl::Impl*> controls;
  // The control that gets the focus when the window becomes active.
  HWND focus = nullptr;
  int next_control_id = 100;  // 1 and 2 are IDOK and IDCANCEL, which Enter and Esc send
  std::wstring caption_at_end;
  // Work held until the window has first shown (WhenShown), with the window that it is for.
  bool shown = false;
  std::vector<std::pair<HWND, std::function<void()>>> after_shown;

  void SizeFrameToClient();
  // Called once the window shows: does the work held until then.
  void FinishShowing();
  void ApplyDpi(UINT new_dpi, const RECT* suggested);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
};

namespace win32 {

// The window's text (a caption, an edit control's contents), whole.
std::wstring WindowText(HWND window);
// A control's text, or the text it had as its window went.
std::string ControlText(const TWinControl::Impl& control);

// The clipboard's text, as the window tests read it back.
std::string ClipboardText();

// The control object's side of a child window, or null when it is none of ours.
TWinControl::Impl* ControlOfWindow(HWND window);

// Whether `window` is the window of one of the program's forms.
bool IsFormWindow(HWND window);
// Makes the form the foreground window once the event loop runs.
void PostActivateOnceRunning(TForm& form);
// Puts a label right before the control that it names in the order of the dialog keys.
void PlaceLabelBefore(HWND label, HWND control);

}  // namespace win32
