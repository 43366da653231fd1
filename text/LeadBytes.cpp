#include "text/LeadBytes.h"

#include <algorithm>
#include <string>

#include "text/CodesetName.h"

namespace text {

LeadByteSet LeadByteSet::Cp932() {
  LeadByteSet set;
  for (int byte = 0x81; byte <= 0x9F; ++byte) set.bits_.set(static_cast<std::size_t>(byte));
  for (int byte = 0xE0; byte <= 0xFC; ++byte) set.bits_.set(static_cast<std::size_t>(byte));
  return set;
}

LeadByteSet LeadByteSet::ForCodeset(std::string_view codeset) {
  const std::string name = CanonicalCodesetName(codeset);
  static constexpr std::string_view kDoubleByte[] = {"SHIFTJIS",   "SJIS",    "CP932",
                                                     "WINDOWS31J", "MSKANJI", "IBM943"};
  const bool cp932 =
      std::find(std::begin(kDoubleByte), std::end(kDoubleByte), name) != std::end(kDoubleByte);
  return cp932 ? Cp932() : LeadByteSet{};
}

}  // namespace text
