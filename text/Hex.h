#pragma once
// Hexadecimal text, both ways: digests and the keys of version resources are written as it,
// digest texts, key IDs and GnuPG's "%XX" escapes are read from it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace text {

// The value of the hexadecimal digit `c` ("0"-"9", "a"-"f", "A"-"F"); -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True for the single bytes "0"-"9", "a"-"f" and "A"-"F".
constexpr bool IsHexDigit(char c) {
  return HexDigitValue(c) >= 0;
}

// `bytes` as lower-case hexadecimal text, two digits a byte, most significant nibble first.
inline std::string LowerHex(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

// `value` as `digits` upper-case hexadecimal digits with leading zeros: 0x409 in 4 gives "0409".
inline std::string UpperHex(std::uint32_t value, std::size_t digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(digits, '0');
  for (std::size_t i = 0; i < digits && i < 8; ++i)
    text[digits - 1 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return text;
}

}  // namespace text
