// What the application's error box means on every widget set: its caption, its text, and what an
// exception that escaped the program's code shows. The widget set shows the box
// (components/WidgetSetHooks.h).

#include "components/Application.h"

#include <exception>

#include "components/LocalText.h"
#include "components/WidgetSetHooks.h"

void ShowException(const std::string& What) {
  // An exception's message may hold the system's words, in the user's encoding.
  widgetset::ShowErrorBox("Sumvera", ToDisplay(What));
}

void widgetset::ShowCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& error) {
      ShowException(error.what());
    } catch (...) {
      ShowException("Unknown error");
    }
  } catch (...) {
    // Even the box failed (no memory left): nothing more can be shown.
  }
}
