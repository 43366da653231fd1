// Checksum lists on POSIX systems: a file is seen from its real folder through symbolic links,
// the search takes the lists in their order where names that differ in letter case are distinct
// files, and it passes over FIFOs and links to them without opening them.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SampleDigests.h"
#include "TempDir.h"
#include "analysis/ChecksumList.h"

namespace {

using analysis::ListedFileOf;
using analysis::SearchChecksumLists;

std::string ListFor(const std::string& digest, const std::string& name) {
  return kThird + "  other.iso\n" + digest + "  " + name + "\n";
}

TEST(ChecksumListTest, FileIsSeenFromItsRealFolder) {
  const TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  std::filesystem::create_directory_symlink("real", dir.File("link"));
  const std::string real = std::filesystem::canonical(dir.path()).string() + "/real";
  for (const std::string& path :
       {dir.File("real/a.iso"), dir.File("link/a.iso"), dir.File("link/../real/./a.iso")}) {
    SCOPED_TRACE(path);
    const auto file = ListedFileOf(path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->folder, real);
    EXPECT_EQ(file->name, "a.iso");
  }
  EXPECT_FALSE(ListedFileOf(dir.File("real") + "/").has_value());
}

TEST(ChecksumListTest, SearchTakesTheFirstListThatNamesTheFileInItsOrder) {
  // Names that differ in letter case only are lists of their own here.
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  // Each list names the file with a digest of its own: the order shows in which one is taken.
  const std::vector<std::string> order = {"MD5SUMS",    "MD5SUMS.txt",   "md5sums",  "md5sums.txt",
                                          "md5sum.txt", "checksums.md5", "A.md5sum", "B.md5",
                                          "b.md5sum",   "z.md5"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::string digest = kDigest;
    digest.replace(0, 2, std::to_string(10 + i));
    dir.Write(order[i], ListFor(digest, "a.iso"));
  }
  // Never MD5 lists: other endings, and lists that do not name the file (before each of the
  // others). A SHA list is looked for only after all of them.
  dir.Write("x.md5.txt", ListFor(kOther, "a.iso"));
  dir.Write("a.sha256", ListFor(kOther, "a.iso"));
  dir.Write("0.md5", ListFor(kOther, "b.iso"));
  dir.Write("MD5SUMS.bak", ListFor(kOther, "a.iso"));
  for (std::size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    const auto found = SearchChecksumLists(file);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->list, dir.File(order[i]));
    EXPECT_EQ(found->digest.substr(0, 2), std::to_string(10 + i));
    // A list that does not name the file is passed over: it never gives another file's digest.
    dir.Write(order[i], ListFor(kOther, "b.iso"));
  }
  const auto sha = SearchChecksumLists(file);
  ASSERT_TRUE(sha.has_value());
  EXPECT_EQ(sha->list, dir.File("a.sha256")) << "the SHA-256 companion, once no MD5 list names it";
  std::filesystem::remove(dir.File("a.sha256"));
  EXPECT_FALSE(SearchChecksumLists(file).has_value());
}

TEST(ChecksumListTest, SearchPassesOverFoldersAndFifosWithoutOpeningThem) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  ASSERT_EQ(::mkfifo(dir.File("MD5SUMS").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("md5sums"));
  ASSERT_EQ(::mkfifo(dir.File("a.md5").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("b.md5"));
  std::filesystem::create_symlink("a.md5", dir.File("c.md5"));  // a link to a FIFO
  dir.Write("d.md5", ListFor(kDigest, "./a.iso"));
  const auto found = SearchChecksumLists(file);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->list, dir.File("d.md5"));
  EXPECT_EQ(found->digest, kDigest);
}

}  // namespace
