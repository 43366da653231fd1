#pragma once
// The file-system services of the program, on paths given as bytes exactly as they came in
// (command line, drop); a path is never re-encoded on its way to the system.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True when `path` names a regular file, following symbolic links. Folders, FIFOs, sockets and
// devices do not count: reading one could block forever or means nothing to a checksum.
bool FileExists(const std::string& path);

// A file opened for reading, closed when the handle goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for reading, unbuffered (every read goes to the system, so what a caller counts
// is what was read), when it is a regular file. Anything else is never opened; and a regular
// file that something else takes the place of between the look and the opening is refused
// without blocking.
FileHandle OpenRegularFile(const std::string& path);

// The first `most` bytes of the regular file at `path` (all of it when it is shorter); none when
// it is no regular file or cannot be read.
std::optional<std::string> ReadFileHead(const std::string& path, std::size_t most);

// What a folder's listing tells about an entry without a further look.
enum class EntryKind {
  kRegular,  // a regular file
  kOther,    // a folder, FIFO, socket or device
  kUnknown,  // a symbolic link, or a file system that does not say
};

// Calls `visit` with the name and kind of every entry of `folder` except "." and "..", in the
// folder's own order. False when the folder cannot be read.
bool ForEachFolderEntry(const std::string& folder,
                        const std::function<void(std::string_view name, EntryKind kind)>& visit);

// The absolute form of the folder `folder`, with symbolic links, "." and ".." resolved; none
// when it does not exist or cannot be examined.
std::optional<std::string> CanonicalFolder(const std::string& folder);

// The current working folder, or none.
std::optional<std::string> CurrentFolder();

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

// The longest path, in bytes without its terminator, that the system accepts. (On Windows, whose
// limit counts UTF-16 units, a bound in UTF-8 bytes that no accepted path exceeds.)
std::size_t MaxPathLength();

// Broken-down local time of `when`; nullopt when the system cannot convert it.
std::optional<std::tm> LocalTime(std::time_t when);

}  // namespace platform
