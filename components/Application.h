#pragma once
// The application object of the widget set, and the services that the whole program shares:
// processing of pending window events, the clipboard, message boxes at a chosen place.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "components/Controls.h"

class TApplication {
 public:
  // Starts the widget set. `argc` and `argv` are main's; the widget set may take its own options
  // out of them.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The program's arguments as the system gave them, program name first: bytes in the locale's
  // encoding on POSIX, UTF-8 on Windows (taken from the system's wide command line).
  std::vector<std::string> Arguments() const;

  // How long the digest of the file named on the command line waits before it begins beside the
  // window being built (digest::HeadStart's delay): hashing beside the window slows its building,
  // so it waits where the window comes soon and the analysis takes the file over.
  static std::chrono::milliseconds HeadStartDelay();

  // Begins, on a thread of its own, what the first window will wait for (the desktop on Win32;
  // nothing on Qt), so that it overlaps main's start; called first in main.
  static void PrepareDesktop();

  // Shows `MainForm`, makes it the active window once the event loop runs, and handles events until
  // it has closed. An exception that escapes an event handler is shown (ShowException) and the
  // program goes on with its next event.
  void Run(TForm& MainForm);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Handles the window events that are waiting (paints, clicks, keys, closing), then returns.
void ProcessMessages();

// Puts `Text` on the clipboard.
void SetClipboardText(const std::string& Text);

enum class TMsgDlgType {
  mtInformation,  // information icon, caption "情報"
  mtWarning,      // warning icon, caption "警告"
};

// Shows a box modally over `Owner` with the type's icon and caption, `Text` and one OK button,
// its top-left corner at `Position` (screen coordinates), and returns when the user has closed it.
// A negative coordinate is not applied: the box keeps its own place on that axis. When both are
// negative the box is centred on the screen.
void MessageDlgPos(TForm* Owner, const std::string& Text, TMsgDlgType Type, TPoint Position);

// Shows what went wrong in an error box titled "Sumvera".
void ShowException(const std::string& What);
