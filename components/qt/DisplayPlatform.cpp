// Which of Qt's platforms the program asks for.

#include "components/qt/DisplayPlatform.h"

#include <cstdlib>

namespace qtdisplay {

namespace {

// An empty variable names nothing, for Qt as for the display libraries.
bool Names(const std::optional<std::string>& variable) {
  return variable.has_value() && !variable->empty();
}

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> ChosenPlatform(const DisplayEnvironment& environment) {
  if (Names(environment.qt_platform)) return std::nullopt;
  const bool x = Names(environment.x_display);
  const bool wayland = Names(environment.wayland_display);
  // An X server that does not answer (a DISPLAY left over from another session) must not keep
  // the program from the Wayland compositor that is there.
  if (x && wayland) return "xcb;wayland";
  if (x) return "xcb";
  // Wayland alone: said outright, whatever Qt's build would try first.
  if (wayland) return "wayland";
  return std::nullopt;
}

DisplayEnvironment CurrentDisplayEnvironment() {
  return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY")};
}

}  // namespace qtdisplay
