// Replacing a checksum file: a symbolic link that another user planted at its name is not
// followed, our own link still is, and a save whose folder entry cannot reach the disk is a
// failure.

#include "platform/ReplaceFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FaultFs.h"
#include "TempDir.h"

namespace {

using platform::ReplaceFileContents;
using platform::ReplaceRefusal;

constexpr uid_t kOtherUser = 65534;  // nobody

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReplaceFileTest, ALinkThatAnotherUserPlantedAtTheNameIsNotFollowed) {
  // A shared download folder: someone else places disc.iso.md5 -> our own settings file.
  const TempDir dir;
  std::filesystem::create_directory(dir.File("home"));
  std::filesystem::create_directory(dir.File("shared"));
  const std::string profile = dir.Write("home/profile", "export PATH=/usr/bin\n");
  const std::string planted = dir.File("shared/disc.iso.md5");
  std::filesystem::create_symlink("../home/profile", planted);
  if (::lchown(planted.c_str(), kOtherUser, kOtherUser) != 0)
    GTEST_SKIP() << "this machine cannot give a link to another user (needs root)";

  const std::error_code refused = ReplaceFileContents(planted, "digest line\r\n");
  EXPECT_EQ(refused, ReplaceRefusal::kForeignLink);
  EXPECT_NE(refused.message().find("symbolic link of another user"), std::string::npos);
  EXPECT_EQ(ReadWhole(profile), "export PATH=/usr/bin\n") << "the file it names is untouched";
  EXPECT_TRUE(std::filesystem::is_symlink(planted)) << "and the link stays as it was";

  // Our own link at the same place is followed as before.
  ASSERT_EQ(::lchown(planted.c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_FALSE(ReplaceFileContents(planted, "digest line\r\n"));
  EXPECT_EQ(ReadWhole(profile), "digest line\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

TEST(ReplaceFileTest, AFileOfAnotherUserIsStillReplacedWhenWeMayWriteIt) {
  // Only links are judged by their owner: a plain file of another user that we may write is
  // replaced as before (the superuser may write any file that has a write bit).
  const TempDir dir;
  const std::string target = dir.Write("disc.iso.md5", "old\r\n");
  ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
  if (::chown(target.c_str(), kOtherUser, kOtherUser) != 0 || ::geteuid() != 0)
    GTEST_SKIP() << "this machine cannot give a file to another user (needs root)";
  EXPECT_FALSE(ReplaceFileContents(target, "new\r\n"));
  EXPECT_EQ(ReadWhole(target), "new\r\n");
}

TEST(ReplaceFileTest, ASaveWhoseFolderCannotReachTheDiskIsAFailure) {
  // The folder's own sync fails, as on a medium that loses its folder updates: after a power cut
  // the old file or none could come back, so the save must not be called done.
  const FaultFs faults;
  SKIP_UNLESS_MOUNTED(faults);
  const std::string target = faults.File("store/disc.iso.md5");
  EXPECT_EQ(ReplaceFileContents(target, "digest line\r\n"), std::errc::io_error);
}

}  // namespace
