#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

namespace detail {

bool RemoveFileByName(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace detail

}  // namespace platform
