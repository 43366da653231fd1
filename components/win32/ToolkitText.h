#pragma once
// Text at the boundary to the system's wide-character calls: the program holds UTF-8, Windows
// takes and gives UTF-16. Neither direction drops anything: a byte that is no part of a UTF-8
// character, and a UTF-16 surrogate without its partner, each become U+FFFD.

#include <string>
#include <string_view>

namespace win32 {

static_assert(sizeof(wchar_t) == 2, "Windows' wide characters are UTF-16 code units");

std::wstring ToWide(std::string_view utf8);
std::string FromWide(std::wstring_view utf16);
std::string FromWide(const wchar_t* utf16);

// `bytes` as valid UTF-8: every byte that is no part of a well-formed character (a stray
// continuation byte, a cut-off sequence, an over-long form, a surrogate, a value beyond U+10FFFF)
// becomes U+FFFD, one for each byte.
std::string ValidUtf8(std::string_view bytes);

}  // namespace win32
