#pragma once
// The file-system services of the program, on paths given as bytes exactly as they came in
// (command line, drop); a path is never re-encoded on its way to the system.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace platform {

// True when `path` names a regular file, following symbolic links. Folders, FIFOs, sockets and
// devices do not count: reading one could block forever or means nothing to a checksum.
bool FileExists(const std::string& path);

// Size in bytes and last-write time of the file at `path`, when the system can tell.
struct FileStatus {
  std::int64_t size = 0;
  std::time_t last_write = 0;
};
std::optional<FileStatus> StatFile(const std::string& path);

// The name that the entry's directory stores for the last component of `path`: the entry whose
// name equals that component exactly, else the one equal to it ignoring ASCII case (for
// case-insensitive file systems). Empty when the entry does not exist.
std::optional<std::string> StoredEntryName(const std::string& path);

// The longest path, in bytes without its terminator, that the system accepts.
std::size_t MaxPathLength();

// Broken-down local time of `when`; nullopt when the system cannot convert it.
std::optional<std::tm> LocalTime(std::time_t when);

}  // namespace platform
