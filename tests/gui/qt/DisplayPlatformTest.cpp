// Which of Qt's platforms the program asks for, from the display servers that its environment
// names: X wherever an X server is at hand, Wayland where it alone is, and the user's own choice
// left as it is.

#include "components/qt/DisplayPlatform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qtdisplay::ChosenPlatform;
using qtdisplay::DisplayEnvironment;

struct PlatformCase {
  const char* session;
  DisplayEnvironment environment;
  std::optional<std::string> platform;
};

TEST(DisplayPlatformTest, XWhereAnXServerIsAtHandAndTheUsersChoiceStands) {
  const std::optional<std::string> none;
  const PlatformCase cases[] = {
      {"X11 session", {none, ":0", none}, "xcb"},
      {"Wayland session with Xwayland", {none, ":1", "wayland-0"}, "xcb;wayland"},
      {"Wayland session without Xwayland", {none, none, "wayland-0"}, "wayland"},
      {"DISPLAY set but empty", {none, "", "wayland-0"}, "wayland"},
      {"no display at all: Qt says what is missing", {none, none, none}, none},
      {"user's platform on Wayland with Xwayland", {"wayland", ":1", "wayland-0"}, none},
      {"user's platform on X11", {"offscreen", ":0", none}, none},
      {"user's fallback list", {"wayland;xcb", ":1", "wayland-0"}, none},
      {"QT_QPA_PLATFORM set but empty chooses nothing", {"", ":1", "wayland-0"}, "xcb;wayland"},
  };
  for (const PlatformCase& c : cases) {
    SCOPED_TRACE(c.session);
    EXPECT_EQ(ChosenPlatform(c.environment), c.platform);
  }
}

}  // namespace
