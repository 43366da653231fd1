/*
 * Counts this process's open descriptors, and looks for a given file among them, through
 * /proc/self/fd.
 */
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TestData.h"

std::size_t OpenDescriptorCount() {
  std::size_t count = 0;
  // The listing holds a descriptor of its own, which is counted too.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

bool FileIsOpenHere(const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return false;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    struct stat open {};
    // stat follows the link to the open file, so device and inode match under any of its names.
    if (::stat(entry.path().c_str(), &open) == 0 && open.st_dev == file.st_dev &&
        open.st_ino == file.st_ino)
      return true;
  }
  return false;
}
