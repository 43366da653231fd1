#include "text/ReportText.h"

#include "text/Utf8Code.h"

namespace text {

bool BreaksReportLine(char32_t code) {
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;
  if (code == 0x2028 || code == 0x2029) return true;
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

std::string ForReportLine(std::string_view utf8) {
  std::string line;
  line.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const detail::Decoded decoded = detail::DecodeAt(utf8, at);
    if (decoded.valid && !BreaksReportLine(decoded.code)) {
      line.append(utf8.substr(at, decoded.length));
    } else {
      detail::AppendUtf8(line, detail::kReplacement);
    }
    at += decoded.length;
  }
  return line;
}

}  // namespace text
