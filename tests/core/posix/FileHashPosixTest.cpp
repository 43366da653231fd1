// Hashing on POSIX systems: FIFOs are never read, symbolic links are followed, and media that
// fail or hang on a FUSE file system.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FaultFs.h"
#include "HashRecording.h"
#include "TempDir.h"
#include "TestData.h"

namespace {

using digest::FileHashResult;
using digest::HashEnd;
using digest::HashFile;

TEST(FileHashTest, OnlyRegularFilesAreRead) {
  const TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const std::string target = dir.Write("target", "abc");
  std::filesystem::create_symlink(target, dir.File("link"));
  const std::size_t open_before = OpenDescriptorCount();

  // A FIFO would block the reader forever; a folder opens on POSIX but has no bytes.
  for (const char* name : {"missing", "folder", "fifo"}) {
    SCOPED_TRACE(name);
    const RecordedHash hashed = HashRecordingSteps(dir.File(name));
    EXPECT_EQ(hashed.result.end, HashEnd::kCannotOpen);
    EXPECT_TRUE(hashed.steps.empty());
  }
  EXPECT_EQ(HashRecordingSteps("").result.end, HashEnd::kCannotOpen);
  // A link to a regular file is followed.
  const RecordedHash linked = HashRecordingSteps(dir.File("link"));
  EXPECT_EQ(linked.result.end, HashEnd::kComplete);
  EXPECT_EQ(DigestText(linked.result.digest), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(OpenDescriptorCount(), open_before);
}

TEST(FileHashTest, AMediumThatFailsPartWayGivesAReadFailureAndNoDigest) {
  const FaultFs faults;
  SKIP_UNLESS_MOUNTED(faults);
  const std::size_t open_before = OpenDescriptorCount();
  const RecordedHash hashed = HashRecordingSteps(faults.File("fail-at-3m.bin"));
  EXPECT_EQ(hashed.result.end, HashEnd::kReadFailed);
  EXPECT_EQ(hashed.result.error, std::errc::io_error);
  EXPECT_EQ(hashed.result.bytes_read, 3 << 20) << "every byte before the failure was hashed";
  EXPECT_EQ(hashed.steps.size(), 6u);
  EXPECT_EQ(OpenDescriptorCount(), open_before);

  // A file that cannot be opened at all is no read failure.
  EXPECT_EQ(HashRecordingSteps(faults.File("no-open.bin")).result.end, HashEnd::kCannotOpen);
}

TEST(FileHashTest, AReadThatHangsKeepsAskingTheCallerWhoCanWalkAway) {
  const FaultFs faults;
  SKIP_UNLESS_MOUNTED(faults);
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> asked;
  Clock::time_point hang_seen{};
  const FileHashResult hashed = HashFile(
      faults.File("hang-at-4m.bin"),
      {[](std::int64_t) { return true; },
       [&] {
         asked.push_back(Clock::now());
         if (hang_seen == Clock::time_point{} && faults.WaitForHang(std::chrono::milliseconds(0)))
           hang_seen = Clock::now();
         // Walk away half a second into the hang.
         return hang_seen == Clock::time_point{} ||
                Clock::now() - hang_seen < std::chrono::milliseconds(500);
       }});
  const auto walked_away = Clock::now();
  EXPECT_EQ(hashed.end, HashEnd::kStopped);
  EXPECT_EQ(hashed.bytes_read, 4 << 20) << "the blocks before the hang were hashed";
  ASSERT_NE(hang_seen, Clock::time_point{}) << "the read never hung";
  ASSERT_GE(asked.size(), 2u);
  // Asked regularly while waiting, and gone at once when told: the read itself is still hanging.
  std::chrono::milliseconds longest{0};
  for (std::size_t i = 1; i < asked.size(); ++i)
    longest = std::max(
        longest, std::chrono::duration_cast<std::chrono::milliseconds>(asked[i] - asked[i - 1]));
  std::printf("asked %zu times while waiting; longest gap %lld ms\n", asked.size(),
              static_cast<long long>(longest.count()));
  EXPECT_LE(longest.count(), 250) << "the waiting step comes every 50 ms";
  EXPECT_LT(walked_away - asked.back(), std::chrono::milliseconds(250));
}

}  // namespace
