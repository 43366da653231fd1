// On Windows the program takes every outside text from the system's wide-character calls and
// holds it as UTF-8, so the user's encoding is UTF-8 here whatever the ANSI code page is.

#include "components/WidgetSetHooks.h"
#include "components/win32/ToolkitText.h"

std::string widgetset::DecodeOutsideText(std::string_view bytes, std::string_view /*codeset*/) {
  return win32::ValidUtf8(bytes);
}

std::string widgetset::EncodeTypedText(std::string_view text, std::string_view /*codeset*/) {
  return std::string(text);
}
