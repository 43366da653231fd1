#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>

#include "platform/FileSystem.h"
#include "platform/PathSyntax.h"
#include "platform/win32/Files.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

using win32::FindHandle;
using win32::OpenToLookAt;
using win32::SystemPath;
using win32::UniqueHandle;
using win32::WideToUtf8;

// Windows takes paths of up to 32,767 UTF-16 units, terminator included, once the program
// declares itself long-path aware in its manifest and the machine allows long paths; otherwise
// the system refuses a longer path at the call, which the program meets as any other failure. A
// unit needs at most three UTF-8 bytes (a surrogate pair, two units, needs four), so no path the
// system accepts is longer in bytes than this. It is an upper bound in the program's bytes: work
// stays within it, and the system has the last word on a path that is long in units.
constexpr std::size_t kMaxPathUnits = 32767 - 1;
constexpr std::size_t kMaxUtf8BytesPerUnit = 3;

// Characters that FindFirstFileW takes as wildcards (the last three are the old DOS ones); no
// stored name holds them, so a name with one names nothing here.
constexpr std::wstring_view kWildcards = L"*?<>\"";

bool EndsInSeparator(std::wstring_view path) {
  return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

std::wstring SearchPattern(std::wstring folder) {
  if (!EndsInSeparator(folder) && !(folder.size() == 2 && folder[1] == L':')) folder += L'\\';
  return folder + L'*';
}

EntryKind KindOf(const WIN32_FIND_DATAW& entry) {
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
       entry.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT))
    return EntryKind::kUnknown;  // a symbolic link or a junction: what it leads to is unknown
  if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
    return EntryKind::kOther;
  return EntryKind::kRegular;
}

}  // namespace

bool FileExists(const std::string& path) {
  const auto wide = SystemPath(path);
  if (!wide) return false;
  const UniqueHandle entry = OpenToLookAt(*wide);
  return entry && win32::IsRegularFile(entry.get());
}

FileHandle OpenRegularFile(const std::string& path) {
  const auto wide = SystemPath(path);
  if (!wide) return nullptr;
  // Opening a pipe or a device by its name returns at once (a folder does not open without
  // FILE_FLAG_BACKUP_SEMANTICS); the type check below refuses what is no file on a disk.
  UniqueHandle file(CreateFileW(wide->c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file || !win32::IsRegularFile(file.get())) return nullptr;
  // The C library's descriptor takes the handle over, and the FILE the descriptor.
  const int fd =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) return nullptr;
  file.Release();
  FileHandle stream(_fdopen(fd, "rb"));
  if (!stream) {
    _close(fd);
    return nullptr;
  }
  std::setvbuf(stream.get(), nullptr, _IONBF, 0);
  return stream;
}

bool ForEachFolderEntry(const std::string& folder,
                        const std::function<void(std::string_view name, EntryKind kind)>& visit) {
  const auto wide = SystemPath(folder);
  if (!wide) return false;
  WIN32_FIND_DATAW entry{};
  const FindHandle search(FindFirstFileExW(SearchPattern(*wide).c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
  if (!search) return GetLastError() == ERROR_FILE_NOT_FOUND;  // a folder without entries
  do {
    const std::wstring_view name(entry.cFileName);
    if (name == L"." || name == L"..") continue;
    // A name that is no valid UTF-16 (an unpaired surrogate) has no UTF-8 form: the program
    // cannot name that file, so it is passed over.
    const auto utf8 = WideToUtf8(name);
    if (utf8) visit(*utf8, KindOf(entry));
  } while (FindNextFileW(search.get(), &entry));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

std::optional<std::string> CanonicalFolder(const std::string& folder) {
  const auto wide = SystemPath(folder);
  if (!wide) return std::nullopt;
  const UniqueHandle entry = OpenToLookAt(*wide);
  if (!entry) return std::nullopt;
  const auto final_path = win32::FinalPath(entry.get());
  if (!final_path) return std::nullopt;
  return WideToUtf8(*final_path);
}

std::optional<std::string> CurrentFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return WideToUtf8(std::wstring_view(buffer.data(), length));
    buffer.resize(length);  // the length it needs, terminator included
  }
}

std::optional<FileStatus> StatFile(const std::string& path) {
  const auto wide = SystemPath(path);
  if (!wide) return std::nullopt;
  const UniqueHandle entry = OpenToLookAt(*wide);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!entry || !GetFileInformationByHandle(entry.get(), &information)) return std::nullopt;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  return FileStatus{static_cast<std::int64_t>(size),
                    win32::TimeFromFileTime(information.ftLastWriteTime)};
}

std::optional<std::string> StoredEntryName(const std::string& path) {
  const auto wide = SystemPath(path);
  if (!wide || EndsInSeparator(*wide)) return std::nullopt;
  const std::wstring_view name =
      std::wstring_view(*wide).substr(NameStart(*wide, WindowsPathSyntax()));
  if (name.empty() || name.find_first_of(kWildcards) != std::wstring_view::npos)
    return std::nullopt;
  // The directory's own record of the entry: its name as stored, whatever case or short alias
  // the path spelled it with.
  WIN32_FIND_DATAW entry{};
  const FindHandle search(FindFirstFileW(wide->c_str(), &entry));
  if (!search) return std::nullopt;
  return WideToUtf8(entry.cFileName);
}

std::size_t MaxPathLength() {
  return kMaxPathUnits * kMaxUtf8BytesPerUnit;
}

std::optional<std::tm> LocalTime(std::time_t when) {
  // Seconds since 1970 as a FILETIME; times before 1601 or beyond what it holds have none.
  constexpr std::int64_t kEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
  constexpr std::int64_t kMaxSeconds = INT64_MAX / 10000000 - kEpochSeconds;
  const auto seconds = static_cast<std::int64_t>(when);
  if (seconds < -kEpochSeconds || seconds > kMaxSeconds) return std::nullopt;
  const auto ticks = static_cast<std::uint64_t>(seconds + kEpochSeconds) * 10000000u;
  const FILETIME utc_time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // The user's time zone with the daylight-saving rule of that date's year, as Explorer shows
  // a file's time.
  if (!FileTimeToSystemTime(&utc_time, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return std::nullopt;
  std::tm broken{};
  broken.tm_year = local.wYear - 1900;
  broken.tm_mon = local.wMonth - 1;
  broken.tm_mday = local.wDay;
  broken.tm_hour = local.wHour;
  broken.tm_min = local.wMinute;
  broken.tm_sec = local.wSecond;
  broken.tm_wday = local.wDayOfWeek;
  static constexpr int kDaysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const bool leap = (local.wYear % 4 == 0 && local.wYear % 100 != 0) || local.wYear % 400 == 0;
  broken.tm_yday = kDaysBeforeMonth[broken.tm_mon] + local.wDay - 1 + (leap && local.wMonth > 2);
  broken.tm_isdst = -1;  // the conversion does not say
  return broken;
}

}  // namespace platform
