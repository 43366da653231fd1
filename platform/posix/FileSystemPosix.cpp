#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <memory>

#include "platform/FileSystem.h"

namespace platform {
namespace {

bool EqualsIgnoringAsciiCase(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return a[i] == '\0' && i == b.size();
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

bool FileExists(const std::string& path) {
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<FileStatus> StatFile(const std::string& path) {
  struct stat status {};
  if (path.empty() || stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileStatus{static_cast<std::int64_t>(status.st_size), status.st_mtime};
}

std::optional<std::string> StoredEntryName(const std::string& path) {
  struct stat status {};
  if (path.empty() || lstat(path.c_str(), &status) != 0) return std::nullopt;

  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return std::nullopt;  // "dir/" or "/" has no last component to look up
  const std::string parent =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));

  std::unique_ptr<DIR, DirCloser> dir(opendir(parent.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> folded;
  while (const dirent* entry = readdir(dir.get())) {
    if (name == entry->d_name) return name;
    if (!folded && EqualsIgnoringAsciiCase(entry->d_name, name)) folded = entry->d_name;
  }
  return folded;
}

std::size_t MaxPathLength() {
  return PATH_MAX - 1;
}

std::optional<std::tm> LocalTime(std::time_t when) {
  std::tm broken{};
  if (localtime_r(&when, &broken) == nullptr) return std::nullopt;
  return broken;
}

}  // namespace platform
