// The temporary files handed to another program by name (platform/TemporaryFile.h): made new,
// holding their bytes, removed once by their last owner or at the program's end.

#include "platform/TemporaryFile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "TempDir.h"
#include "TestData.h"

namespace {

TEST(TemporaryFileTest, HoldsTheBytesAndGoesWithTheObject) {
  // NUL and high bytes, and more than one write's piece.
  const std::string contents = Pattern((std::size_t{3} << 20) + 7);
  std::string path;
  {
    std::optional<platform::TemporaryFile> file = platform::TemporaryFile::Create(contents);
    ASSERT_TRUE(file.has_value());
    path = file->path();
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(path))) << path;
    EXPECT_TRUE(ContentsOf(path) == contents);
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf(path))) << path << " was left behind";
}

TEST(TemporaryFileTest, EachFileIsNewAndGoesAlone) {
  std::optional<platform::TemporaryFile> first = platform::TemporaryFile::Create("first");
  std::optional<platform::TemporaryFile> second = platform::TemporaryFile::Create("");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(first->path(), second->path());
  const std::string second_path = second->path();
  EXPECT_EQ(std::filesystem::file_size(PathOf(second_path)), 0u);
  first.reset();
  EXPECT_TRUE(std::filesystem::exists(PathOf(second_path)));
  EXPECT_EQ(ContentsOf(second_path), "");
}

TEST(TemporaryFileTest, AMovedFileIsRemovedOnceByItsLastOwner) {
  std::optional<platform::TemporaryFile> made = platform::TemporaryFile::Create("moved");
  std::optional<platform::TemporaryFile> other = platform::TemporaryFile::Create("replaced");
  ASSERT_TRUE(made.has_value());
  ASSERT_TRUE(other.has_value());
  const std::string moved_path = made->path();
  const std::string replaced_path = other->path();
  {
    platform::TemporaryFile taken(std::move(*made));
    made.reset();  // the moved-from object owns nothing any more
    EXPECT_EQ(taken.path(), moved_path);
    EXPECT_EQ(ContentsOf(moved_path), "moved");
    *other = std::move(taken);  // the file it held is of no use now
    EXPECT_FALSE(std::filesystem::exists(PathOf(replaced_path)));
    EXPECT_EQ(other->path(), moved_path);
  }
  EXPECT_EQ(ContentsOf(moved_path), "moved");
  other.reset();
  EXPECT_FALSE(std::filesystem::exists(PathOf(moved_path)));
}

TEST(TemporaryFileTest, TheProgramsEndRemovesEveryFileStillHeld) {
  std::optional<platform::TemporaryFile> held = platform::TemporaryFile::Create("held");
  std::optional<platform::TemporaryFile> gone = platform::TemporaryFile::Create("gone");
  ASSERT_TRUE(held.has_value());
  ASSERT_TRUE(gone.has_value());
  const std::string held_path = held->path();
  gone.reset();
  platform::RemoveEveryTemporaryFile();
  EXPECT_FALSE(std::filesystem::exists(PathOf(held_path))) << held_path << " was left behind";
  // A file of the same name made meanwhile is someone else's: the object leaves it alone.
  { std::ofstream(PathOf(held_path)) << "another's"; }
  held.reset();
  EXPECT_EQ(ContentsOf(held_path), "another's");
  std::filesystem::remove(PathOf(held_path));
  // Files made afterwards go with their objects as before.
  std::optional<platform::TemporaryFile> later = platform::TemporaryFile::Create("later");
  ASSERT_TRUE(later.has_value());
  const std::string later_path = later->path();
  later.reset();
  EXPECT_FALSE(std::filesystem::exists(PathOf(later_path)));
}

}  // namespace
