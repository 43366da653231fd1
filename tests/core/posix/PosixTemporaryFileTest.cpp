// What only POSIX shows of the temporary files handed to another program: their mode and owner.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

#include "platform/TemporaryFile.h"

namespace {

TEST(PosixTemporaryFileTest, OnlyTheUserMayOpenIt) {
  // A umask that would let everyone read what is made without a mode of its own.
  const mode_t old_mask = ::umask(0);
  std::optional<platform::TemporaryFile> file = platform::TemporaryFile::Create("secret");
  ::umask(old_mask);
  ASSERT_TRUE(file.has_value());
  struct stat status {};
  ASSERT_EQ(::lstat(file->path().c_str(), &status), 0) << file->path();
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, mode_t{0600});
  EXPECT_EQ(status.st_uid, ::geteuid());
}

}  // namespace
