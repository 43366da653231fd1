#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/FileSystem.h"
#include "platform/PathSyntax.h"
#include "text/AsciiCase.h"

namespace platform {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Text that the C library allocated for the caller.
struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

}  // namespace

bool FileExists(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

FileHandle OpenRegularFile(const std::string& path) {
  // Look before opening: a FIFO or a device is never opened at all.
  if (!FileExists(path)) return nullptr;
  // Without O_NONBLOCK, a FIFO put in the file's place meanwhile would block the open until a
  // writer came; with it, the open returns and the check below refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat status {};
  const int flags = ::fcntl(fd, F_GETFL);
  // fstat judges the file that was opened, whatever the path names by now; only a regular one gets
  // O_NONBLOCK taken off again.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  // Once fdopen succeeds, the descriptor belongs to the stream; until then each failure has to
  // close it by hand.
  FileHandle file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

bool ForEachFolderEntry(const std::string& folder,
                        const std::function<void(std::string_view name, EntryKind kind)>& visit) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    // Links and types the file system does not report stay kUnknown: d_type does not say what a
    // link leads to.
    EntryKind kind = EntryKind::kUnknown;
    if (entry->d_type == DT_REG) {
      kind = EntryKind::kRegular;
    } else if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
      kind = EntryKind::kOther;
    }
    // The name points into the dirent, which the next readdir may overwrite, so a visitor that
    // keeps it must copy it.
    visit(name, kind);
  }
  return true;
}

std::optional<std::string> CanonicalFolder(const std::string& folder) {
  const std::unique_ptr<char, FreeDeleter> resolved(::realpath(folder.c_str(), nullptr));
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::optional<std::string> CurrentFolder() {
  // Given a null buffer and size 0, glibc allocates as much as the path needs, which FreeDeleter
  // then frees.
  const std::unique_ptr<char, FreeDeleter> folder(::getcwd(nullptr, 0));
  if (!folder) return std::nullopt;
  return std::string(folder.get());
}

std::optional<FileStatus> StatFile(const std::string& path) {
  struct stat status {};
  if (path.empty() || stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileStatus{static_cast<std::int64_t>(status.st_size), status.st_mtime};
}

std::optional<std::string> StoredEntryName(const std::string& path) {
  struct stat status {};
  if (path.empty() || lstat(path.c_str(), &status) != 0) return std::nullopt;

  const std::size_t start = NameStart(path, PosixPathSyntax());
  const std::string name = path.substr(start);
  if (name.empty()) return std::nullopt;  // "dir/" or "/" has no last component to look up
  const std::string parent = start == 0 ? std::string(".") : path.substr(0, start);

  std::unique_ptr<DIR, DirCloser> dir(opendir(parent.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> folded;
  while (const dirent* entry = readdir(dir.get())) {
    if (name == entry->d_name) return name;
    if (!folded && text::EqualsIgnoringAsciiCase(entry->d_name, name)) folded = entry->d_name;
  }
  return folded;
}

std::size_t MaxPathLength() {
  // PATH_MAX counts the terminating null, which a path's length does not.
  return PATH_MAX - 1;
}

std::optional<std::tm> LocalTime(std::time_t when) {
  std::tm broken{};
  if (localtime_r(&when, &broken) == nullptr) return std::nullopt;
  return broken;
}

}  // namespace platform
