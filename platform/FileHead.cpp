/*
 * Gathers a bounded prefix of a regular file in memory, in chunks of at most 64 KiB.
 */
#include <algorithm>
#include <cstdio>

#include "platform/FileSystem.h"

namespace platform {

std::optional<std::string> ReadFileHead(const std::string& path, std::size_t most) {
  const FileHandle file = OpenRegularFile(path);
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[64 * 1024];
  while (bytes.size() < most) {
    const std::size_t wanted = std::min(sizeof chunk, most - bytes.size());
    const std::size_t got = std::fread(chunk, 1, wanted, file.get());
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  // A zero-byte read means end of file or an error; after an error the bytes already gathered are
  // dropped.
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

}  // namespace platform
