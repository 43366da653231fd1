/*
 * Writes given bytes to a new file in the temporary folder and ties the file's life to an object.
 * A non-empty path_ means ownership: moves hand it on, and the last holder unlinks the file.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/TemporaryFile.h"
#include "platform/posix/Descriptor.h"

namespace platform {

std::optional<TemporaryFile> TemporaryFile::Create(std::string_view contents) {
  const char* folder = std::getenv("TMPDIR");
  std::string name = (folder != nullptr && *folder != '\0') ? folder : "/tmp";
  name += "/sumvera-XXXXXX";
  // mkstemp makes a new file of mode 0600 under a name no other file had.
  posix::UniqueDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file) return std::nullopt;
  // Made before the first write, so that each failure return below also removes the file.
  TemporaryFile made(name);
  while (!contents.empty()) {
    const ssize_t written = ::write(file.get(), contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    // A zero count is a failure too, or the loop could spin without progress.
    if (written <= 0) return std::nullopt;
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::close(file.Release()) != 0) return std::nullopt;
  return made;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::exchange(other.path_, std::string())) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  // A self-move would otherwise delete the file still owned.
  if (this != &other) {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_ = std::exchange(other.path_, std::string());
  }
  return *this;
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace platform
