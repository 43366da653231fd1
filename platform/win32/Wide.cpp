/*
 * Converts text between UTF-8 and UTF-16 through the strict converters, passing their nullopt on
 * to the caller.
 */
#include "platform/win32/Wide.h"

#include "text/Utf16.h"

namespace platform::win32 {

std::optional<std::wstring> Utf8ToWide(std::string_view text) {
  return text::ToUtf16Strict<wchar_t>(text);
}

std::optional<std::string> WideToUtf8(std::wstring_view text) {
  return text::ToUtf8Strict(text);
}

std::optional<std::string> FieldToUtf8(const wchar_t* field, std::size_t capacity) {
  // A completely filled field has no NUL, so `capacity` ends the scan.
  std::size_t length = 0;
  while (length < capacity && field[length] != L'\0') ++length;
  return WideToUtf8(std::wstring_view(field, length));
}

}  // namespace platform::win32
