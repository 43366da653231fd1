#include <sys/utsname.h>

#include <array>

#include "formats/OsRelease.h"
#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"

namespace platform {
namespace {

// Where os-release(5) says the file is, in the order to look.
constexpr std::array<const char*, 2> kOsReleaseFiles = {"/etc/os-release", "/usr/lib/os-release"};
// An os-release file is a few hundred bytes; nothing beyond this is read.
constexpr std::size_t kMaxOsReleaseSize = 64 * 1024;

}  // namespace

SystemRecord QuerySystemRecord() {
  PosixSystemRecord record;
  std::array<std::optional<std::string>, kOsReleaseFiles.size()> texts;
  for (std::size_t i = 0; i < kOsReleaseFiles.size(); ++i)
    texts[i] = ReadFileHead(kOsReleaseFiles[i], kMaxOsReleaseSize);
  record.pretty_name = formats::PrettyName(texts);

  struct utsname names {};
  if (uname(&names) == 0) record.kernel = PosixSystemRecord::Kernel{names.sysname, names.release};
  return record;
}

}  // namespace platform
