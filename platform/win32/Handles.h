#pragma once
// Owners of the system's handles, so that every way out of a function closes what it opened.

#include <windows.h>

#include <memory>
#include <system_error>

#include "platform/UniqueResource.h"

namespace platform::win32 {

// A kernel object handle (a file, a thread, a token), closed with CloseHandle. Empty is
// INVALID_HANDLE_VALUE, as CreateFileW reports a failure; a null handle counts as empty too.
struct HandleTraits {
  using Value = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsHeld(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  static void Free(HANDLE handle) { CloseHandle(handle); }
};
using UniqueHandle = UniqueResource<HandleTraits>;

// A directory search of FindFirstFileW / FindFirstFileExW, ended with FindClose.
struct FindTraits {
  using Value = HANDLE;
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool IsHeld(HANDLE handle) { return handle != INVALID_HANDLE_VALUE; }
  static void Free(HANDLE handle) { FindClose(handle); }
};
using FindHandle = UniqueResource<FindTraits>;

// Memory that the system allocated with LocalAlloc for the caller (a security descriptor).
struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};
template <typename T>
using LocalMemory = std::unique_ptr<T, LocalFreeDeleter>;

// The system's error `code` as an error code of the program. Where the C library has the same
// reason (a missing file, a denied access, a failing device) it is that errno value in the
// generic category, as on POSIX, so that callers compare and print reasons alike on both
// systems; other reasons keep the system's number, with the system's words in UTF-8.
std::error_code ErrorFromSystem(DWORD code);

// ErrorFromSystem(GetLastError()).
std::error_code LastError();

}  // namespace platform::win32
