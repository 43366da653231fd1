#pragma once
// A file of this program's own among the system's temporary files, for handing bytes to another
// program by name.

#include <optional>
#include <string>
#include <string_view>

#include "platform/OwnedFile.h"

namespace platform {

class TemporaryFile {
 public:
  // A new file (never one that existed before), readable and writable by the user alone,
  // holding `contents`; none when it cannot be made and written whole.
  static std::optional<TemporaryFile> Create(std::string_view contents);

  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();  // removes the file

  // Its full path (UTF-8 on Windows).
  const std::string& path() const { return file_.path(); }

 private:
  // Takes the file that was just made at `path` as its own (and the program's end's, below).
  explicit TemporaryFile(std::string path);
  OwnedFile<> file_;
};

// Removes every TemporaryFile that is still there, at once: for the program's end, which may not
// run their destructors. From any thread, any number of times; their objects then remove nothing.
void RemoveEveryTemporaryFile();

}  // namespace platform
