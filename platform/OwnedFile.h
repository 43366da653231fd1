#pragma once
// A file that the program made and that goes when its owner goes: a temporary file handed to
// another program, or a new file that has not yet taken the name it was written for.

#include <string>
#include <utility>

namespace platform {

namespace detail {
// Removes the file by its name; false when it is still there. Each system's own: UTF-8 names
// everywhere, and on Windows also its wide names as the system spells them.
bool RemoveFileByName(const std::string& path);
bool RemoveFileByName(const std::wstring& path);
}  // namespace detail

template <typename Name = std::string>
class OwnedFile {
 public:
  OwnedFile() = default;
  explicit OwnedFile(Name path) : path_(std::move(path)) {}
  OwnedFile(OwnedFile&& other) noexcept : path_(std::exchange(other.path_, Name())) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
      OwnedFile old(std::move(*this));
      path_ = std::exchange(other.path_, Name());
    }
    return *this;
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() {
    if (!path_.empty()) detail::RemoveFileByName(path_);
  }

  const Name& path() const { return path_; }
  // The file stays: it has taken another name, or someone else removes it.
  void Release() { path_.clear(); }

 private:
  Name path_;
};

}  // namespace platform
