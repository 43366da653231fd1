// On Windows the program takes every outside text from the system's wide-character calls and
// holds it as UTF-8, so the user's encoding is UTF-8 here whatever the ANSI code page is.

#include "components/LocalText.h"

#include "components/win32/WideText.h"
#include "text/ReportText.h"

std::string ToDisplay(std::string_view bytes) {
  return win32::ValidUtf8(bytes);
}

std::string FromDisplay(std::string_view text) {
  return std::string(text);
}

std::string ForReportLine(std::string_view bytes, std::string_view /*codeset*/) {
  return text::ForReportLine(bytes);
}
