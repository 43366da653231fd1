#pragma once
// ASCII letter case, the only case the program ever folds: names on Windows, the tags of checksum
// lines, digests and the keys of version resources compare ignoring it. Bytes beyond ASCII (parts
// of UTF-8 or double-byte characters) are never changed.

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>

namespace text {

// `c` with 'A'-'Z' as 'a'-'z'; for bytes (char) and UTF-16 units (char16_t) alike.
template <typename Char>
requires std::is_integral_v<Char>
constexpr Char LowerAscii(Char c) {
  return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// `c` with 'a'-'z' as 'A'-'Z'.
template <typename Char>
requires std::is_integral_v<Char>
constexpr Char UpperAscii(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// `text` with its ASCII letters in lower case.
inline std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// True when `a` and `b` differ at most in the letter case of ASCII letters.
template <typename Char>
constexpr bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> a,
                                       std::basic_string_view<Char> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](Char x, Char y) { return LowerAscii(x) == LowerAscii(y); });
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return EqualsIgnoringAsciiCase<char>(a, b);
}

// True when `text` begins with `prefix`, ignoring ASCII letter case.
inline bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace text
