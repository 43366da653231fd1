// Long path names on a POSIX file system: a symbolic link keeps its own name, and a name that is
// no valid UTF-8 comes back as stored.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LongPathOnDisk.h"
#include "analysis/LongPath.h"

namespace {

using analysis::ExpandLongPathName;

TEST_F(LongPathOnDiskTest, ExistingPathsComeBackAsStored) {
  std::filesystem::create_directory_symlink("Folder", dir.path() / "link");
  const std::string root = dir.path().string();
  const std::string sjis_name = root + "/Folder/\x95\x5C.txt";  // not valid UTF-8
  dir.Write("Folder/\x95\x5C.txt", "y");
  for (const std::string& path : {file, root + "/link/File Name.txt", sjis_name,
                                  root + "/Folder/./File Name.txt", root + "/Folder"}) {
    SCOPED_TRACE(path);
    std::string dest;
    EXPECT_TRUE(ExpandLongPathName(path, dest, capacity));
    EXPECT_EQ(dest, path);  // a symbolic link keeps its own name
  }
}

}  // namespace
