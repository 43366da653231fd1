// Arbitrary bytes as text from outside joined into a report line: what comes out is valid UTF-8,
// holds no line break, control or bidirectional control, and is left as it is by a second pass.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "text/ReportText.h"
#include "text/Utf16.h"

namespace {

// Written out here from what a report line must never hold, apart from the rule's own code.
bool Forbidden(char16_t unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 ||
         unit == 0x061C || unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
         (unit >= 0x2066 && unit <= 0x2069);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string line = text::ForReportLine(input);
  const std::optional<std::u16string> units = text::ToUtf16Strict<char16_t>(line);
  if (!units) std::abort();  // not valid UTF-8
  for (const char16_t unit : *units) {
    if (Forbidden(unit)) std::abort();
  }
  if (text::ForReportLine(line) != line) std::abort();
  // A well-formed input without anything forbidden comes out byte for byte.
  if (const std::optional<std::u16string> in = text::ToUtf16Strict<char16_t>(input)) {
    bool clean = true;
    for (const char16_t unit : *in) clean = clean && !Forbidden(unit);
    if (clean && line != input) std::abort();
  }
  return 0;
}
