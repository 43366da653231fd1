#pragma once
// A folder with a file in it, for the tests of long path names on the real file system.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "platform/FileSystem.h"

// Runs a test inside a folder and goes back where it was afterwards.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

class LongPathOnDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() / "Folder");
    file = dir.Write("Folder/File Name.txt", "x");
  }
  TempDir dir;
  std::string file;
  const std::size_t capacity = platform::MaxPathLength() + 1;
};
