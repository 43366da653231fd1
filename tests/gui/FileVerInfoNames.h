#pragma once
// The names under which TFileVerInfo reads a copy of an image: each must reach the file system
// unchanged, at every assignment. Every system has the Japanese name; POSIX adds a name that is
// no valid UTF-8 (gui/posix/).

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

struct FileVerInfoName {
  const char* what;            // the case's name in the test's name
  std::filesystem::path name;  // the copy's name in the test's folder
};

inline void PrintTo(const FileVerInfoName& name, std::ostream* out) {
  *out << name.what;
}

class FileVerInfoNameTest : public ::testing::TestWithParam<FileVerInfoName> {};

inline std::string FileVerInfoNameCase(const ::testing::TestParamInfo<FileVerInfoName>& info) {
  return info.param.what;
}
