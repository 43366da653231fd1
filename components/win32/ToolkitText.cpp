#include "components/win32/ToolkitText.h"

#include "text/Utf16.h"

namespace win32 {

std::wstring ToWide(std::string_view utf8) {
  return text::ToUtf16<wchar_t>(utf8);
}

std::string FromWide(std::wstring_view utf16) {
  return text::ToUtf8(utf16);
}

std::string FromWide(const wchar_t* utf16) {
  return utf16 == nullptr ? std::string() : FromWide(std::wstring_view(utf16));
}

std::string ValidUtf8(std::string_view bytes) {
  return text::ValidUtf8(bytes);
}

}  // namespace win32
