#include "text/ReportText.h"

#include "text/Utf16.h"

namespace text {
namespace {

bool BreaksReportLine(char16_t unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
         (unit >= 0x2066 && unit <= 0x2069);
}

}  // namespace

std::string ForReportLine(std::string_view utf8) {
  std::u16string units = ToUtf16<char16_t>(utf8);
  for (char16_t& unit : units)
    if (BreaksReportLine(unit)) unit = u'\uFFFD';
  return ToUtf8(units);
}

}  // namespace text
