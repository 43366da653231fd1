#pragma once
// The owner of a POSIX file descriptor, so that every way out of a function closes what it opened
// (the counterpart of win32/Handles.h's UniqueHandle).

#include <unistd.h>

namespace platform::posix {

// An open descriptor, closed when it goes out of scope unless released or closed before. Empty
// is -1, as open() reports a failure.
class UniqueDescriptor {
 public:
  UniqueDescriptor() = default;
  explicit UniqueDescriptor(int fd) : fd_(fd) {}
  ~UniqueDescriptor() { Reset(); }
  UniqueDescriptor(UniqueDescriptor&& other) noexcept : fd_(other.Release()) {}
  UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueDescriptor(const UniqueDescriptor&) = delete;
  UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now and gives close()'s result: on some file systems a write error shows only here.
  int Close() { return ::close(Release()); }

 private:
  int fd_ = -1;
};

}  // namespace platform::posix
