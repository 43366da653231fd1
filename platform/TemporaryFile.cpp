// Every temporary file of the program's is on one list from when it is made until it is removed,
// so that the program's end can remove those whose owner never comes to it: an owner on a thread
// that waits for a verifier, say, when the program ends without running destructors.

#include "platform/TemporaryFile.h"

#include <mutex>
#include <set>
#include <utility>

namespace platform {
namespace {

struct TemporaryFiles {
  std::mutex mutex;
  std::set<std::string> paths;
};

// Never destroyed: an owner may outlive main's return.
TemporaryFiles& Made() {
  static TemporaryFiles* const made = new TemporaryFiles();
  return *made;
}

// Takes the file off the list; false when the program's end has removed it already.
bool TakeOff(const std::string& path) {
  const std::lock_guard lock(Made().mutex);
  return Made().paths.erase(path) > 0;
}

}  // namespace

TemporaryFile::TemporaryFile(std::string path) : path_(std::move(path)) {
  const std::lock_guard lock(Made().mutex);
  Made().paths.insert(path_);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::exchange(other.path_, std::string())) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    TemporaryFile old(std::move(*this));
    path_ = std::exchange(other.path_, std::string());
  }
  return *this;
}

TemporaryFile::~TemporaryFile() {
  // Removed outside the lock: the removal may wait on the folder's medium.
  if (!path_.empty() && TakeOff(path_)) detail::RemoveTemporaryFileByName(path_);
}

void RemoveEveryTemporaryFile() {
  std::set<std::string> left;
  {
    const std::lock_guard lock(Made().mutex);
    left.swap(Made().paths);
  }
  for (const std::string& path : left) detail::RemoveTemporaryFileByName(path);
}

}  // namespace platform
