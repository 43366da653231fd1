#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <utility>

#include "platform/ImageFile.h"
#include "platform/posix/Descriptor.h"

namespace platform {
namespace {

class ImageFile final : public formats::ImageBytes {
 public:
  ImageFile(posix::UniqueDescriptor fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  std::uint64_t Size() const override { return size_; }

  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t got =
          pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // a read error, or the file shrank under us
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  posix::UniqueDescriptor fd_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<formats::ImageBytes> OpenImageFile(const std::string& path) {
  if (path.empty()) return nullptr;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check below then refuses it.
  posix::UniqueDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return nullptr;
  struct stat status {};
  if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0)
    return nullptr;
  return std::make_unique<ImageFile>(std::move(fd), static_cast<std::uint64_t>(status.st_size));
}

}  // namespace platform
