// TFileVerInfo on a file whose POSIX name is no valid UTF-8: the name reaches the file system as
// the bytes it is, at every assignment.

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "components/FileVerInfo.h"

namespace {

std::string Fixture(const std::string& name) {
  return std::string(SUMVERA_FIXTURES) + "/version/" + name;
}

TEST(FileVerInfoTest, EveryAssignmentReadsTheFileAnew) {
  TempDir dir;
  // The name is no valid UTF-8: it must reach the file system as the bytes it is.
  const std::string copy = dir.File("\x95\x5C setup.exe");
  std::filesystem::copy_file(Fixture("one-language.exe"), copy);
  TFileVerInfo info;
  info.SetFileName(copy);
  EXPECT_EQ(info.GetFileVersion(), "1.2.3.4");

  // The same name again, after the file changed: the new contents count.
  std::filesystem::copy_file(Fixture("two-languages.exe"), copy,
                             std::filesystem::copy_options::overwrite_existing);
  info.SetFileName(copy);
  EXPECT_EQ(info.GetFileVersion(), "2.0.0.1 en");

  // A file without version information leaves nothing of the previous one behind.
  std::filesystem::copy_file(Fixture("not-pe.txt"), copy,
                             std::filesystem::copy_options::overwrite_existing);
  info.SetFileName(copy);
  EXPECT_FALSE(info.HasVersionInfo());
  EXPECT_EQ(info.GetTranslation(), "");
  EXPECT_EQ(info.GetFileVersion(), "");
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion"), "");
}

}  // namespace
