#include <windows.h>

#include "platform/ImageFile.h"
#include "platform/win32/Files.h"

namespace platform {
namespace {

using win32::UniqueHandle;

class ImageFile final : public formats::ImageBytes {
 public:
  ImageFile(UniqueHandle file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  std::uint64_t Size() const override { return size_; }

  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      // The read's own position, so that no shared file position is involved.
      const std::uint64_t at = offset + done;
      OVERLAPPED position{};
      position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      position.OffsetHigh = static_cast<DWORD>(at >> 32);
      const auto wanted = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(file_.get(), out.data() + done, wanted, &got, &position) || got == 0)
        return false;  // a read error, or the file shrank under us
      done += got;
    }
    return true;
  }

 private:
  UniqueHandle file_;
  std::uint64_t size_;
};

}  // namespace

std::unique_ptr<formats::ImageBytes> OpenImageFile(const std::string& path) {
  const auto wide = win32::SystemPath(path);
  if (!wide) return nullptr;
  // A pipe or a device opens at once and is refused by the type check; a folder does not open.
  UniqueHandle file(CreateFileW(wide->c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !win32::IsRegularFile(file.get()) || !GetFileSizeEx(file.get(), &size) ||
      size.QuadPart < 0)
    return nullptr;
  return std::make_unique<ImageFile>(std::move(file), static_cast<std::uint64_t>(size.QuadPart));
}

}  // namespace platform
