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

TemporaryFile::TemporaryFile(std::string path) : file_(std::move(path)) {
  const std::lock_guard lock(Made().mutex);
  Made().paths.insert(file_.path());
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept = default;

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    TemporaryFile old(std::move(*this));
    file_ = std::move(other.file_);
  }
  return *this;
}

TemporaryFile::~TemporaryFile() {
  // Removed outside the lock (by the owner): the removal may wait on the folder's medium. What
  // the program's end has removed already is not removed again.
  if (!file_.path().empty() && !TakeOff(file_.path())) file_.Release();
}

void RemoveEveryTemporaryFile() {
  std::set<std::string> left;
  {
    const std::lock_guard lock(Made().mutex);
    left.swap(Made().paths);
  }
  for (const std::string& path : left) detail::RemoveFileByName(path);
}

}  // namespace platform
