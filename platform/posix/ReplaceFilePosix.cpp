#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>

#include "platform/OwnedFile.h"
#include "platform/PathSyntax.h"
#include "platform/ReplaceFile.h"
#include "platform/posix/Descriptor.h"

namespace platform {
namespace {

using posix::UniqueDescriptor;

std::error_code SystemError(int code) {
  return {code, std::generic_category()};
}

// Checks an existing entry at `path` before anything is written. Sets `mode` to the permission
// bits that the new file is to keep; `exists` tells whether there was a file.
std::error_code CheckExistingTarget(const std::string& path, bool& exists, mode_t& mode) {
  struct stat status {};
  exists = false;
  if (::stat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? std::error_code{} : SystemError(errno);
  }
  if (S_ISDIR(status.st_mode)) return SystemError(EISDIR);
  if (!S_ISREG(status.st_mode)) return SystemError(EEXIST);
  // A file without any write permission is read-only for everybody, the superuser included, even
  // though the system itself would let the superuser write it.
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return SystemError(EACCES);
  if (::access(path.c_str(), W_OK) != 0) return SystemError(errno);
  exists = true;
  mode = status.st_mode & 07777;
  return {};
}

// Creates a new, empty file with a name no other file has, in `folder`.
int CreateTemporaryFile(const std::string& folder, OwnedFile<>& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string candidate = folder + ".sumvera-";
    for (int i = 0; i < 8; ++i) candidate.push_back(kLetters[pick(random)]);
    candidate += ".tmp";
    // 0666 less the umask, as for any file the user creates.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      name = OwnedFile<>(std::move(candidate));
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// The file that `path` names: our own symbolic link is followed to the file it points to, so that
// the new contents replace that file and the link stays a link, as when the file is written in
// place. A link of another user is not: anyone may plant one in a shared download folder, naming
// a file of ours that the save would then overwrite.
std::error_code ResolveLinks(const std::string& path, std::string& resolved) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
    resolved = path;
    return {};
  }
  if (status.st_uid != ::geteuid()) return ReplaceRefusal::kForeignLink;
  struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
  };
  const std::unique_ptr<char, FreeDeleter> target(::realpath(path.c_str(), nullptr));
  if (!target) return SystemError(errno);  // a dangling link among others
  resolved = target.get();
  return {};
}

// Puts the folder's entry for a renamed file on the disk, so that after a power cut the folder
// holds the new file, not the old one or none. A file system that cannot sync a folder says so
// with EINVAL; there is nothing more to do on it.
std::error_code SyncFolder(const std::string& folder) {
  const UniqueDescriptor handle(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.get() < 0) return SystemError(errno);
  if (::fsync(handle.get()) != 0 && errno != EINVAL && errno != ENOTSUP) return SystemError(errno);
  return {};
}

std::error_code WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return SystemError(errno);
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::error_code ReplaceFileContents(const std::string& path, std::string_view contents) {
  if (path.empty()) return SystemError(ENOENT);
  std::string target;
  if (const std::error_code failed = ResolveLinks(path, target)) return failed;
  bool exists = false;
  mode_t mode = 0;
  if (const std::error_code refused = CheckExistingTarget(target, exists, mode)) return refused;

  // Removed when it goes out of scope unless it has taken the target's name.
  OwnedFile<> temporary;
  UniqueDescriptor file(CreateTemporaryFile(FolderOf(target), temporary));
  if (file.get() < 0) return SystemError(errno);
  // A replaced checksum file keeps its permissions.
  if (exists && ::fchmod(file.get(), mode) != 0) return SystemError(errno);
  if (const std::error_code failed = WriteAll(file.get(), contents)) return failed;
  // On the disk before it takes the name, so that a crash leaves the old file or the new one.
  if (::fsync(file.get()) != 0) return SystemError(errno);
  // Closed here to see close()'s result: on some file systems a write error shows only then.
  if (::close(file.Release()) != 0) return SystemError(errno);
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return SystemError(errno);
  temporary.Release();
  return SyncFolder(FolderOf(target));
}

}  // namespace platform
