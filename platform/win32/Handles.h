#pragma once
// Owners of the system's handles, so that every way out of a function closes what it opened.

#include <windows.h>

#include <memory>
#include <system_error>

namespace platform::win32 {

// A kernel object handle (a file, a thread, a token), closed with CloseHandle. Empty is
// INVALID_HANDLE_VALUE, as CreateFileW reports a failure; a null handle counts as empty too.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (*this) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A directory search of FindFirstFileW / FindFirstFileExW, ended with FindClose.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (*this) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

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
