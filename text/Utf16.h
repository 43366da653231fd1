#pragma once
// UTF-8 and UTF-16. The program holds text as UTF-8; UTF-16 is what Windows' wide-character calls
// and the text of version resources use. Each direction has two readings of malformed input: one
// that replaces it with U+FFFD, for text that is shown, and a strict one that refuses it, for
// names, which must never be guessed at.
//
// Unit is the type of a UTF-16 code unit: char16_t, or wchar_t as Windows uses it.

#include <optional>
#include <string>
#include <string_view>

namespace text {

// `utf8` as UTF-16. Every byte that is no part of a well-formed character (a stray continuation
// byte, a cut-off sequence, an over-long form, a surrogate's code, a value beyond U+10FFFF)
// becomes U+FFFD, one for each byte.
template <typename Unit>
std::basic_string<Unit> ToUtf16(std::string_view utf8);

// `utf8` as UTF-16; none when any byte is no part of a well-formed character.
template <typename Unit>
std::optional<std::basic_string<Unit>> ToUtf16Strict(std::string_view utf8);

// `utf16` as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string ToUtf8(std::u16string_view utf16);
std::string ToUtf8(std::wstring_view utf16);

// `utf16` as UTF-8; none when it holds a surrogate without its partner (which a file name on
// NTFS may).
std::optional<std::string> ToUtf8Strict(std::u16string_view utf16);
std::optional<std::string> ToUtf8Strict(std::wstring_view utf16);

// `bytes` as valid UTF-8: well-formed characters are kept, and every other byte becomes U+FFFD,
// one for each byte, as ToUtf16 reads it.
std::string ValidUtf8(std::string_view bytes);

}  // namespace text
