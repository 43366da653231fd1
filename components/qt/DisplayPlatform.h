#pragma once
// Which of Qt's platforms the program asks for, given the display servers that its environment
// names. The window's place at the screen's corner, the boxes' places beside it and the window's
// first activation (which starts the analysis of the file named on the command line) hold on X;
// a Wayland client can neither place its windows nor activate them. So where an X server is at
// hand, as Xwayland is in most Wayland sessions, the program runs on X; a platform that the user
// has chosen is left as it is.

#include <optional>
#include <string>

namespace qtdisplay {

// The environment's words on the display, each absent when the variable is not set.
struct DisplayEnvironment {
  std::optional<std::string> qt_platform;      // QT_QPA_PLATFORM
  std::optional<std::string> x_display;        // DISPLAY
  std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
};

// The platform list to give Qt (its -platform option: names separated by ';', tried in turn), or
// nothing where Qt's own choice is to stand.
std::optional<std::string> ChosenPlatform(const DisplayEnvironment& environment);

// The process's own environment.
DisplayEnvironment CurrentDisplayEnvironment();

}  // namespace qtdisplay
