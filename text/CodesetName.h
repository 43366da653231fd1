#pragma once
// The names of codesets, which systems and libraries spell in several ways.

#include <string>
#include <string_view>

#include "text/AsciiCase.h"

namespace text {

// One spelling for the names of a codeset: "Shift_JIS", "SHIFT-JIS" and "shiftjis" are all
// "SHIFTJIS" (upper case, without '-' and '_').
inline std::string CanonicalCodesetName(std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_') name.push_back(UpperAscii(c));
  }
  return name;
}

}  // namespace text
