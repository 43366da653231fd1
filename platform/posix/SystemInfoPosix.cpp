#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/SystemInfo.h"

namespace platform {
namespace {

// Where os-release(5) says the file is, in the order to look.
constexpr std::array<const char*, 2> kOsReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"};
// An os-release file is a few hundred bytes; nothing beyond this is read.
constexpr std::size_t kMaxOsReleaseSize = 64 * 1024;

// The text of the file at `path`, or nullopt when it is no regular file or cannot be read.
std::optional<std::string> ReadSmallTextFile(const char* path) {
  struct stat status {};
  if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(
      std::min<std::size_t>(static_cast<std::size_t>(status.st_size), kMaxOsReleaseSize), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));  // the file may have shrunk meanwhile
  return text;
}

}  // namespace

SystemRecord QuerySystemRecord() {
  PosixSystemRecord record;
  std::array<std::optional<std::string>, kOsReleaseFiles.size()> texts;
  for (std::size_t i = 0; i < kOsReleaseFiles.size(); ++i)
    texts[i] = ReadSmallTextFile(kOsReleaseFiles[i]);
  record.pretty_name = PrettyName(texts);

  struct utsname names {};
  if (uname(&names) == 0) record.kernel = PosixSystemRecord::Kernel{names.sysname, names.release};
  return record;
}

}  // namespace platform
