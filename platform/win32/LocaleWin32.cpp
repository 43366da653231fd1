#include <windows.h>

#include <array>

#include "platform/Locale.h"
#include "platform/win32/Wide.h"

namespace platform {

std::string ThousandsSeparator() {
  // The user's own setting (Region, Additional settings), not the C library's locale: the
  // program never calls setlocale on Windows. The system allows at most three characters.
  std::array<wchar_t, 8> separator{};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator.data(),
                                     static_cast<int>(separator.size()));
  if (length <= 1) return ",";  // failed, or only the terminator
  const auto utf8 = win32::FieldToUtf8(separator.data(), separator.size());
  return utf8 && !utf8->empty() ? *utf8 : ",";
}

}  // namespace platform
