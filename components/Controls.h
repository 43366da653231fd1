#pragma once
// The window components that the form is written against: a form, a label, a single-line edit
// field, a read-only report (memo), push buttons and a progress bar. Each widget set (components/qt
// on Linux, components/win32 on Windows) implements these classes once; the form's code sees no
// toolkit type. Texts are UTF-8 throughout; positions and sizes are in the form's own units
// (pixels at 96 DPI), which a widget set scales to the screen.
//
// Only what the form needs is here: texts, enabled states, focus, report lines, positions, the
// cursor over the report, and the few events the form handles. What only the tests look at is
// the window driver's (tests/support/WindowDriver.h).

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

// A point on the screen or in a form.
struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// The cursor shown over a control.
enum class TCursor {
  crDefault,    // the control's own cursor (a text cursor over a text)
  crHourGlass,  // the busy cursor
};

// A key press as the form's key handlers see it: the key's letter or digit in upper case ('A' for
// the A key, whatever the layout's shift state), and whether Ctrl was held.
struct TKeyPress {
  char32_t Key = 0;
  bool Ctrl = false;
};

// A key handler: true when the key is used up and must not reach the control.
using TKeyEvent = std::function<bool(const TKeyPress& Key)>;
using TNotifyEvent = std::function<void()>;

// A control on a form. The widget set keeps its own object in Impl.
class TWinControl {
 public:
  virtual ~TWinControl();
  TWinControl(const TWinControl&) = delete;
  TWinControl& operator=(const TWinControl&) = delete;

  // Place and size in the form's client area.
  void SetBounds(int Left, int Top, int Width, int Height);
  int Left() const;
  int Top() const;

  bool Enabled() const;
  void SetEnabled(bool Value);

  void SetFocus();

  // Paints at once what is waiting to be painted, and nothing else.
  void Update();

  // What screen readers say of the control, where it has no caption of its own.
  void SetAccessibleName(const std::string& Name);
  void SetAccessibleDescription(const std::string& Description);

  // The widget set's own object.
  struct Impl;
  Impl& Handle() const { return *impl_; }

 protected:
  explicit TWinControl(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// A caption beside another control, which it names (its accelerator moves the focus there).
class TLabel : public TWinControl {
 public:
  explicit TLabel(TForm& Owner);
  void SetCaption(const std::string& Value);
  // Names `Value` (nullptr: no control).
  void SetFocusControl(TWinControl* Value);
};

// A single-line edit field; its input method is off (it takes digests, not prose).
class TEdit : public TWinControl {
 public:
  explicit TEdit(TForm& Owner);
  std::string Text() const;
  void SetText(const std::string& Value);
  void Clear();
  void SelectAll();
  // Raised whenever the text changes, by the user or by the program.
  TNotifyEvent OnChange;
  TKeyEvent OnKeyDown;
};

// The read-only report: a list of lines, no word wrap, both scroll bars, info colours, the
// selection visible also without the focus.
class TMemo : public TWinControl {
 public:
  explicit TMemo(TForm& Owner);
  void Clear();
  // Adds a line at the end. A control, line separator or bidirectional control in it shows as
  // U+FFFD (text::ForReportLine): a line is never two, nor shown in another order.
  void Append(const std::string& Line);
  // Replaces the last line, as Append writes it; adds it when the report is empty.
  void ReplaceLast(const std::string& Line);
  // Takes the last line away, when there is one.
  void RemoveLast();
  // The last line; empty when the report is empty.
  std::string LastLine() const;
  // The whole report, its lines joined with CR LF; empty when there are none.
  std::string Text() const;
  void SelectAll();
  // The cursor over the report's text.
  void SetCursor(TCursor Value);
  TCursor Cursor() const;
  TKeyEvent OnKeyDown;

 private:
  // The lines as the program wrote them; the window shows the same.
  std::vector<std::string> lines_;
  TCursor cursor_ = TCursor::crDefault;
};

// A push button; '&' in its caption marks the Alt accelerator.
class TButton : public TWinControl {
 public:
  explicit TButton(TForm& Owner);
  void SetCaption(const std::string& Value);
  TNotifyEvent OnClick;
};

// A progress bar from 0 to 100 that never takes the focus.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TForm& Owner);
  int Position() const;
  // Moves the bar, a value outside 0 to 100 to the nearer end; the new position is painted at the
  // next Update or event processing.
  void SetPosition(int Value);

 private:
  // Kept here: the hashing asks for it at every step, and asking the window is a round trip.
  int position_ = 0;
};

// A top-level window of fixed size, with the system menu and minimise only.
class TForm {
 public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  std::string Caption() const;
  void SetCaption(const std::string& Value);
  // The fixed size of the client area.
  void SetClientSize(int Width, int Height);
  // The position of the window's frame on the screen.
  TPoint Position() const;
  void SetPosition(TPoint Value);

  void Show();
  // Asks the window to close, as the user's close button does: OnClose is raised, the window goes
  // and the program ends once the handler that is running (if any) returns to the event loop.
  void Close();
  // Restores the window when minimised, raises it and makes it the active window.
  void BringToFront();
  // Paints at once what is waiting to be painted in the whole window.
  void Update();
  // The order in which Tab moves the focus through the controls.
  void SetTabOrder(std::initializer_list<TWinControl*> Controls);
  // Screen readers' description of the window.
  void SetAccessibleDescription(const std::string& Description);

  // Raised each time the window becomes the active window.
  TNotifyEvent OnActivate;
  // Raised when the window is closed, by Close() or by the user.
  TNotifyEvent OnClose;

  // The widget set's own object.
  struct Impl;
  Impl& Handle() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};
