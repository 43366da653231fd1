#pragma once
// A fresh temporary folder for one test, removed with everything in it afterwards; and the
// conversions between the program's paths (bytes: UTF-8 on Windows) and std::filesystem's.

#include <filesystem>
#include <string>
#include <string_view>

// The file-system path that the program's path `bytes` names: on Windows the bytes are UTF-8,
// elsewhere they are taken as they are.
std::filesystem::path PathOf(std::string_view bytes);
// The program's path for `path`: UTF-8 on Windows, the bytes as they are elsewhere.
std::string BytesOf(const std::filesystem::path& path);

// The whole contents of the file at `path` (the program's bytes); empty when it cannot be read.
std::string ContentsOf(const std::string& path);
// Writes `contents` as the whole file at `path` (the program's bytes), making or replacing it.
void WriteContents(const std::string& path, std::string_view contents);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Full path (as the program's bytes) of `name` inside the folder.
  std::string File(std::string_view name) const;
  // Writes `contents` to `name` inside the folder and returns the full path.
  std::string Write(std::string_view name, std::string_view contents) const;

 private:
  std::filesystem::path path_;
};
