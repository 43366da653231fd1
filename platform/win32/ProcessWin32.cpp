#include <windows.h>

#include <vector>

#include "platform/Process.h"
#include "platform/win32/Wide.h"

namespace platform {

std::optional<std::string> ExecutablePath() {
  // GetModuleFileNameW cuts a name that does not fit and says so only by filling the buffer:
  // a full buffer is read again into a larger one, up to the longest path the system has.
  for (std::size_t size = MAX_PATH; size <= 32768 * 2; size *= 2) {
    std::vector<wchar_t> buffer(size);
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return win32::WideToUtf8(std::wstring_view(buffer.data(), length));
  }
  return std::nullopt;
}

}  // namespace platform
