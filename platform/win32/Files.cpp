#include "platform/win32/Files.h"

#include <vector>

#include "platform/win32/Wide.h"

namespace platform::win32 {
namespace {

// FILETIME counts 100-nanosecond intervals since 1601-01-01; 1970-01-01 is this many later.
constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000;
constexpr std::int64_t k100nsPerSecond = 10000000;

}  // namespace

std::optional<std::wstring> SystemPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  return Utf8ToWide(path);
}

UniqueHandle OpenToLookAt(const std::wstring& path, DWORD access, DWORD flags) {
  return UniqueHandle(CreateFileW(path.c_str(), access,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

bool IsRegularFile(HANDLE handle) {
  // Pipes and consoles are turned away before the attributes are asked for; a failed query also
  // counts as not regular.
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return false;
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::wstring> FinalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    // A result that fits is counted without its terminator, so it is below the buffer size. A path
    // of 300 characters first returns 301, then 300 on the second pass.
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      // "\\?\UNC\server\share" is "\\server\share".
      if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
      // Tested after the UNC form, which starts with the same four characters and would otherwise
      // come out as "UNC\server\share".
      if (path.starts_with(L"\\\\?\\")) return path.substr(4);
      return path;
    }
    buffer.resize(length);  // the length it needs, terminator included
  }
}

std::time_t TimeFromFileTime(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                time.dwLowDateTime) -
      kUnixEpochIn100ns;
  // Rounded toward the earlier second, also before 1970.
  std::int64_t seconds = ticks / k100nsPerSecond;
  // Division truncates toward zero: -1 tick gives 0 with remainder -1 and becomes second -1, while
  // exactly -10000000 stays at -1.
  if (ticks % k100nsPerSecond < 0) --seconds;
  return static_cast<std::time_t>(seconds);
}

}  // namespace platform::win32
