#include <windows.h>

#include <string>

#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

namespace platform::win32 {
namespace {

// The reasons that have no errno value: their number, and the system's own words for them
// (FormatMessageW, converted to UTF-8; the C++ library's system category gives them in the ANSI
// code page, which the program would take for UTF-8).
class SystemErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  std::string message(int value) const override {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(value), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const LocalMemory<wchar_t> owned(text);
    std::wstring_view words(text, length);
    while (!words.empty() &&
           (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' '))
      words.remove_suffix(1);
    if (const auto utf8 = WideToUtf8(words); utf8 && !utf8->empty()) return *utf8;
    return "Windows error " + std::to_string(static_cast<DWORD>(value));
  }

  std::error_condition default_error_condition(int value) const noexcept override {
    return std::system_category().default_error_condition(value);
  }
};

}  // namespace

std::error_code ErrorFromSystem(DWORD code) {
  // The C++ library knows which errno value a Windows error means, where there is one.
  const std::error_condition condition =
      std::system_category().default_error_condition(static_cast<int>(code));
  if (condition.category() == std::generic_category())
    return {condition.value(), std::generic_category()};
  static const SystemErrorCategory category;
  return {static_cast<int>(code), category};
}

std::error_code LastError() {
  return ErrorFromSystem(GetLastError());
}

}  // namespace platform::win32
