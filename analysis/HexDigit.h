#pragma once
// The hexadecimal digits of a digest text: single bytes "0"-"9", "a"-"f", "A"-"F".

namespace analysis {

constexpr bool IsHexDigit(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') ||
         (byte >= 'A' && byte <= 'F');
}

}  // namespace analysis
