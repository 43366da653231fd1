#pragma once
// What the Windows implementations of the file services share: paths at the call, opening an
// entry only to look at it, and the type checks.

#include <windows.h>

#include <ctime>
#include <optional>
#include <string>

#include "platform/win32/Handles.h"

namespace platform::win32 {

// The path for a W call; nullopt when it can name nothing: empty, not valid UTF-8, or holding a
// NUL (the system would read only the part before it).
std::optional<std::wstring> SystemPath(const std::string& path);

// Opens the entry at `path` for `access` (0: only to ask about it, which no sharing mode of
// another program refuses), following symbolic links unless `flags` says otherwise. Folders
// open too (FILE_FLAG_BACKUP_SEMANTICS). A named pipe or a device opens without waiting.
UniqueHandle OpenToLookAt(const std::wstring& path, DWORD access = 0, DWORD flags = 0);

// True when `handle` is a file on a disk and not a folder: no pipe, console or device.
bool IsRegularFile(HANDLE handle);

// The path of the open entry `handle` as the system resolves it (links followed, the case
// of every name as stored), without the "\\?\" that the system puts before it; none when the
// system cannot tell.
std::optional<std::wstring> FinalPath(HANDLE handle);

// The last-write time of a file as seconds since 1970 (UTC), rounded down.
std::time_t TimeFromFileTime(const FILETIME& time);

}  // namespace platform::win32
