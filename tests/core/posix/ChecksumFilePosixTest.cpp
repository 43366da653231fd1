// Checksum files on POSIX systems: FIFOs are never companions nor read, names are bytes in any
// codeset, a saved file keeps its permissions or gets the usual ones, a link at the name stays a
// link, and a file that we may not write is kept.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "SampleDigests.h"
#include "TempDir.h"
#include "analysis/ChecksumFile.h"
#include "text/LeadBytes.h"

namespace {

using analysis::FindCompanionChecksum;
using analysis::ReadFirstLine;
using analysis::SaveChecksumFile;
using formats::ExpectedDigest;
using text::LeadByteSet;

std::set<std::string> NamesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(ChecksumFileTest, OnlyRegularFilesCountAsCompanions) {
  const TempDir dir;
  const std::string path = dir.Write("image.iso", "data");
  std::filesystem::create_directory(dir.File("image.iso.md5"));      // try 1: a folder
  ASSERT_EQ(mkfifo(dir.File("image.iso.md5sum").c_str(), 0600), 0);  // try 2: a FIFO
  EXPECT_EQ(FindCompanionChecksum(path), "");
  // Try 3 is an empty file: it is found, contents are never looked at.
  dir.Write("image.md5", "");
  dir.Write("image.iso.md5.txt", kDigest + "\n");
  EXPECT_EQ(FindCompanionChecksum(path), dir.File("image.md5"));
  // A checksum file analysed itself finds itself at try 3 ("x.md5" without extension + ".md5").
  const std::string own = dir.Write("sums.md5", kDigest + "  file\n");
  EXPECT_EQ(FindCompanionChecksum(own), own);
}

TEST(ChecksumFileTest, FirstLineOfAFifoIsNeverRead) {
  const TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFirstLine(dir.File("fifo")));  // would block if it were opened
}

TEST(ChecksumFileTest, SavedFileWithANameInAnotherCodesetIsReadBackAndFoundFirst) {
  // Shift-JIS bytes, not valid UTF-8: on POSIX a name is bytes, whatever they encode.
  const TempDir dir;
  const std::string name = "\x93\xFA\x96\x7B.iso";
  const std::string hashed = dir.Write(name, "data");
  ASSERT_EQ(SaveChecksumFile(kDigest, hashed), std::nullopt);
  const std::string saved = hashed + ".md5";
  EXPECT_EQ(ContentsOf(saved), kDigest + " " + name + "\r\n");
  EXPECT_EQ(FindCompanionChecksum(hashed), saved);
  const auto line = ReadFirstLine(saved);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(ExpectedDigest(*line, LeadByteSet::Cp932()), kDigest);
}

TEST(ChecksumFileTest, SavingAgainReplacesTheWholeFileAndKeepsItsPermissions) {
  const TempDir dir;
  const std::string hashed = dir.Write("image.iso", "data");
  const std::string target =
      dir.Write("image.iso.md5", kOther + " old name with a long tail\r\n" + "second line\r\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(SaveChecksumFile(kDigest, hashed), std::nullopt);
  ASSERT_EQ(SaveChecksumFile(kDigest, hashed), std::nullopt);
  EXPECT_EQ(ContentsOf(target), kDigest + " image.iso\r\n");
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"image.iso", "image.iso.md5"}));
}

TEST(ChecksumFileTest, ALinkNamedLikeTheChecksumFileStaysALinkToTheNewContents) {
  const TempDir dir;
  std::filesystem::create_directory(dir.File("sums"));
  const std::string kept = dir.Write("sums/image.iso.md5", kOther + " image.iso\r\n");
  const std::string hashed = dir.Write("image.iso", "data");
  std::filesystem::create_symlink("sums/image.iso.md5", hashed + ".md5");
  ASSERT_EQ(SaveChecksumFile(kDigest, hashed), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(hashed + ".md5"));
  EXPECT_EQ(ContentsOf(kept), kDigest + " image.iso\r\n");
  EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"image.iso", "image.iso.md5", "sums"}));

  // A link to nothing is no file to write.
  std::filesystem::create_symlink("nowhere", dir.File("other.iso.md5"));
  EXPECT_TRUE(SaveChecksumFile(kDigest, dir.Write("other.iso", "data")).has_value());
}

TEST(ChecksumFileTest, NewFileGetsTheUsualPermissions) {
  const TempDir dir;
  const mode_t mask = umask(022);
  const std::string hashed = dir.Write("image.iso", "data");
  const auto failure = SaveChecksumFile(kDigest, hashed);
  umask(mask);
  ASSERT_EQ(failure, std::nullopt);
  struct stat status {};
  ASSERT_EQ(stat((hashed + ".md5").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST(ChecksumFileTest, FileOfAnotherUserThatWeMayNotWriteIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file that has a write bit";
  const TempDir dir;
  const std::string hashed = dir.Write("image.iso", "data");
  const std::string target = dir.Write("image.iso.md5", kOther + " image.iso\r\n");
  ASSERT_EQ(chmod(target.c_str(), 0466), 0);  // others may write, the owner may not
  const auto failure = SaveChecksumFile(kDigest, hashed);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(ContentsOf(target), kOther + " image.iso\r\n");
}

}  // namespace
