// On Windows the program takes every outside text from the system's wide-character calls and
// holds it as UTF-8, so the user's encoding is UTF-8 here whatever the ANSI code page is.

#include "components/LocalText.h"

#include "components/win32/WideText.h"

std::string ToDisplay(std::string_view bytes) {
  return win32::ValidUtf8(bytes);
}

std::string FromDisplay(std::string_view text) {
  return std::string(text);
}

std::string ForReportLine(std::string_view bytes, std::string_view /*codeset*/) {
  // Control characters (C0, DEL and C1) as U+FFFD: a value never breaks its report line, and no
  // character of it is invisible.
  const std::wstring text = win32::ToWide(bytes);
  std::wstring line;
  line.reserve(text.size());
  for (const wchar_t unit : text) {
    const bool control = unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
    line.push_back(control ? L'\xFFFD' : unit);
  }
  return win32::FromWide(line);
}
