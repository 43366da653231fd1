#pragma once
// The owner of a POSIX file descriptor (the counterpart of win32/Handles.h's UniqueHandle).

#include <unistd.h>

#include "platform/UniqueResource.h"

namespace platform::posix {

// A file descriptor; empty is -1, as open() reports a failure.
struct DescriptorTraits {
  using Value = int;
  static int Empty() { return -1; }
  static bool IsHeld(int fd) { return fd >= 0; }
  static void Free(int fd) { ::close(fd); }
};

// An open descriptor, closed when it goes out of scope unless released before.
using UniqueDescriptor = UniqueResource<DescriptorTraits>;

}  // namespace platform::posix
