#pragma once
// Text at the system boundary: the program holds text as UTF-8; Windows takes and gives UTF-16.
// Every call into the system converts here, right at the call, so that any name works whatever
// the ANSI code page of the machine.

#include <optional>
#include <string>
#include <string_view>

namespace platform::win32 {

// `text` as UTF-16; nullopt when it is not valid UTF-8 (a stray byte, an overlong form, a
// surrogate's code): such a name can only name nothing, and is never guessed at.
std::optional<std::wstring> Utf8ToWide(std::string_view text);

// `text` as UTF-8; nullopt when it is not valid UTF-16 (an unpaired surrogate, which a file name
// on NTFS may hold): the program has no name for it.
std::optional<std::string> WideToUtf8(std::wstring_view text);

// The text up to its first NUL within a fixed-size field of the system (a record's name, the
// service-pack text), as UTF-8; nullopt as WideToUtf8.
std::optional<std::string> FieldToUtf8(const wchar_t* field, std::size_t capacity);

}  // namespace platform::win32
