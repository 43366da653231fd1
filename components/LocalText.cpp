// What the local text means on every widget set: outside bytes read in the user's codeset, and a
// report line's value passed through the one rule for report lines. The widget set decodes and
// encodes (components/WidgetSetHooks.h).

#include "components/LocalText.h"

#include "components/WidgetSetHooks.h"
#include "text/ReportText.h"

std::string ToDisplay(std::string_view bytes) {
  return widgetset::DecodeOutsideText(bytes, platform::SystemCodeset());
}

std::string FromDisplay(std::string_view text) {
  return widgetset::EncodeTypedText(text, platform::SystemCodeset());
}

std::string ForReportLine(std::string_view bytes, std::string_view codeset) {
  // The codeset is read by the widget set; what may break the line is decided on the characters.
  return text::ForReportLine(widgetset::DecodeOutsideText(bytes, codeset));
}
