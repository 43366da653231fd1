#pragma once
// Driving the real window from a test as a user would, on whichever widget set the tests are built
// for (tests/support/qt or tests/support/win32 implements this). Tests of the form's behaviour use
// only this and the form's own components, so that they run unchanged on both.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/Application.h"
#include "components/Controls.h"

class TFileDrop;

// Starts the widget set once for the whole test program (called by the tests' main).
void StartWidgetSetForTests(int& argc, char** argv);

// Shows the form and waits until it is on the screen; false when it never got there.
bool ShowAndWaitForWindow(TForm& form);

// Handles window events until `done` returns true or `limit` has passed; the result of `done`.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs `action` from the event loop every few milliseconds until it returns true. Used to act
// while the form is busy in a handler (an analysis under way, a box open).
class RepeatingAction {
 public:
  explicit RepeatingAction(std::function<bool()> action);
  ~RepeatingAction();
  RepeatingAction(const RepeatingAction&) = delete;
  RepeatingAction& operator=(const RepeatingAction&) = delete;
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Calls `turn` once at every turn of event handling (each ProcessMessages, each pass of the
// event loop) for as long as it lives: what a handler that processes window events lets through
// at each of its steps, and how often.
class EventTurnProbe {
 public:
  explicit EventTurnProbe(std::function<void()> turn);
  ~EventTurnProbe();
  EventTurnProbe(const EventTurnProbe&) = delete;
  EventTurnProbe& operator=(const EventTurnProbe&) = delete;
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A message box that the form opened, as the user saw it.
struct RecordedBox {
  std::string text;                               // UTF-8, lines separated by '\n'
  std::string caption;                            // "情報", "警告", ...
  TMsgDlgType type = TMsgDlgType::mtInformation;  // when not an error box
  bool error = false;                             // the error icon: ShowException's box
  TPoint position;          // top-left corner of the box's frame, in screen coordinates
  std::string button_text;  // the caption of its only button, '&' taken out
};

// While it lives, every modal message box that the form opens is recorded and closed with its
// only button as soon as the event loop runs.
class ModalBoxAnswerer {
 public:
  ModalBoxAnswerer();
  ~ModalBoxAnswerer();
  ModalBoxAnswerer(const ModalBoxAnswerer&) = delete;
  ModalBoxAnswerer& operator=(const ModalBoxAnswerer&) = delete;

  const std::vector<RecordedBox>& boxes() const;
  void clear();
  // Called with each box after it is recorded and before it is answered, while the code that
  // opened it waits: the place to look at the window behind the box.
  void SetObserver(std::function<void(const RecordedBox&)> observer);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Drops `paths` (bytes, as the system names the files) onto `control` the way the desktop's file
// manager does, through the widget set's own drop mechanism. Returns whether the drop was taken.
bool DropFiles(TWinControl& control, const std::vector<std::string>& paths);

// Presses a key on `control` (which takes the focus first) as the keyboard would. Besides letters
// and digits, U'\t' is the Tab key.
void PressKey(TWinControl& control, const TKeyPress& key);
// Types `text` (UTF-8) into `control` as the keyboard would.
void TypeText(TWinControl& control, const std::string& text);
// Clicks `button` with the mouse.
void ClickWithMouse(TButton& button);
// Whether the busy cursor shows over the report.
bool ShowsBusyCursor(const TMemo& memo);
// The text selected in the report, its lines joined with CR LF as in TMemo::Text.
std::string SelectedText(const TMemo& memo);
// The text selected in an edit field.
std::string SelectedText(const TEdit& edit);
// The lines that the report's window shows; none when it shows no text.
std::vector<std::string> ShownLines(const TMemo& memo);
// The position that the progress bar's window shows.
int ShownPosition(const TProgressBar& bar);

// What the form never asks its components for, and the tests look at.
// Clicks `button` as a program would (nothing happens while it is disabled).
void Click(TButton& button);
// A label's or a button's caption, '&' included.
std::string CaptionOf(const TLabel& label);
std::string CaptionOf(const TButton& button);
// Whether `label` names `control` (its accelerator focuses it, screen readers read it as its name).
bool NamesControl(const TLabel& label, const TWinControl& control);
// Whether the control has the keyboard focus.
bool HasFocus(const TWinControl& control);
// The control's size in the form's units, as the form gave it.
int WidthOf(const TWinControl& control);
int HeightOf(const TWinControl& control);
// Whether the form's window is shown.
bool IsShown(const TForm& form);
// The clipboard's text.
std::string ClipboardText();
