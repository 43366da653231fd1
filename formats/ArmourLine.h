#pragma once
// The armour lines of OpenPGP's text forms, read alike wherever they stand: in a signature file,
// at the start of a clear-signed message, and in a clear-signed checksum list.

#include <string_view>

namespace formats {

inline constexpr std::string_view kSignedMessageLine = "-----BEGIN PGP SIGNED MESSAGE-----";
inline constexpr std::string_view kSignatureLine = "-----BEGIN PGP SIGNATURE-----";

// `line` without the spaces and tabs at its end.
constexpr std::string_view WithoutTrailingBlanks(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// Whether `line`, its line end taken off, is the armour line `header`: spaces and tabs after it
// do not count.
constexpr bool IsArmourLine(std::string_view line, std::string_view header) {
  return WithoutTrailingBlanks(line) == header;
}

// The same for a line that may still hold the CR of a CR LF line end.
constexpr bool IsArmourLineBeforeCr(std::string_view line, std::string_view header) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return IsArmourLine(line, header);
}

}  // namespace formats
