/*
 * Reads, positions and resizes files through plain POSIX calls for the tests.
 */
#include "Descriptors.h"

#include <fcntl.h>
#include <unistd.h>

long ReadDescriptor(int descriptor, void* buffer, std::size_t size) {
  return ::read(descriptor, buffer, size);
}

long DescriptorPosition(int descriptor) {
  return ::lseek(descriptor, 0, SEEK_CUR);
}

bool ChangeFileSize(const char* path, long size, const char* pattern) {
  const int writer = ::open(path, O_WRONLY);
  if (writer < 0) return false;
  const off_t now = ::lseek(writer, 0, SEEK_END);
  bool done = now >= 0;
  if (done && size < now) {
    done = ::ftruncate(writer, size) == 0;
  } else if (done) {
    // Only the missing tail is written: growing from 3 to 5 bytes writes pattern[3] and
    // pattern[4], so pattern must hold at least size bytes.
    done = ::pwrite(writer, pattern + now, static_cast<std::size_t>(size - now), now) == size - now;
  }
  ::close(writer);
  return done;
}
