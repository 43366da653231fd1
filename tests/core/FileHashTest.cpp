// Hashing a file in 4096-byte reads with a progress step every 128 reads: the steps and what
// they report, stopping, the files that are refused, files that change while they are read, and
// files beyond 4 GiB in flat memory.

#include "digest/FileHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "TestData.h"

namespace {

using digest::FileHashResult;
using digest::HashEnd;
using digest::HashFile;
using digest::ProgressPosition;

constexpr std::int64_t kStepBytes = 128 * 4096;  // 524,288

// Hashes `path` and records the byte count of every progress step; `answer` decides, from the
// step's number (counted from 1), whether to go on.
struct RecordedHash {
  FileHashResult result;
  std::vector<std::int64_t> steps;
};

RecordedHash HashRecordingSteps(const std::string& path,
                                const std::function<bool(std::size_t)>& answer = {}) {
  RecordedHash recorded;
  recorded.result = HashFile(path, [&](std::int64_t bytes_read) {
    recorded.steps.push_back(bytes_read);
    return !answer || answer(recorded.steps.size());
  });
  return recorded;
}

TEST(FileHashTest, ProgressPositionIsTheReadBytesOverAHundredthOfTheSize) {
  struct Case {
    std::int64_t bytes_read;
    std::int64_t size;
    std::optional<std::int32_t> position;
  };
  const Case cases[] = {
      {520193, 520193, 100},  // step 5201
      {kStepBytes, 1048576, 50},
      {kStepBytes, 1048577, 50},
      {1048576, 524288, 200},  // the file grew: above 100, not limited
      {5, 99, std::nullopt},   // a hundredth of the size is 0: no position
      {5, 0, std::nullopt},
      {5, -1, std::nullopt},
      {10, -200, -5},  // both divisions cut toward zero
      {-7, 200, -3},
      // The quotient's low 32 bits, taken as a signed number.
      {(std::int64_t{1} << 32) + 7, 100, 7},
      {std::int64_t{1} << 31, 100, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes_read << " of " << c.size);
    EXPECT_EQ(ProgressPosition(c.bytes_read, c.size), c.position);
  }
}

TEST(FileHashTest, StepsComeAfterEvery128ReadsThatYieldBytes) {
  struct Case {
    std::size_t size;
    std::vector<std::int64_t> steps;
  };
  const Case cases[] = {
      {0, {}},
      {1, {}},
      {4096, {}},
      {520192, {}},        // 127 reads of 4096
      {520193, {520193}},  // the 128th read carries the last byte
      {524288, {524288}},  // the step comes before the empty read
      {3 * 524288 + 1, {524288, 1048576, 1572864}},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string data = Pattern(c.size);
    const std::string path = dir.Write("file.bin", data);
    const RecordedHash hashed = HashRecordingSteps(path);
    EXPECT_EQ(hashed.result.end, HashEnd::kComplete);
    EXPECT_EQ(hashed.steps, c.steps);
    EXPECT_EQ(hashed.result.bytes_read, static_cast<std::int64_t>(c.size));
    EXPECT_EQ(DigestText(hashed.result.digest), DigestOf(data));
  }
}

TEST(FileHashTest, KnownDigestsOfSmallFiles) {
  const TempDir dir;
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
  };
  for (const auto& [contents, expected] : cases) {
    const auto hashed = HashFile(dir.Write("f", contents), [](std::int64_t) { return true; });
    EXPECT_EQ(hashed.end, HashEnd::kComplete);
    EXPECT_EQ(DigestText(hashed.digest), expected);
  }
}

TEST(FileHashTest, AStepThatSaysStopEndsTheHashingAndClosesTheFile) {
  const TempDir dir;
  const std::string path = dir.Write("big.bin", Pattern(4 * kStepBytes));
  const std::size_t open_before = OpenDescriptorCount();
  const RecordedHash hashed = HashRecordingSteps(path, [](std::size_t step) { return step < 2; });
  EXPECT_EQ(hashed.result.end, HashEnd::kStopped);
  EXPECT_EQ(hashed.steps, (std::vector<std::int64_t>{kStepBytes, 2 * kStepBytes}));
  EXPECT_EQ(hashed.result.bytes_read, 2 * kStepBytes);
  EXPECT_EQ(OpenDescriptorCount(), open_before);

  // Stopping at the step after the last byte still stops: the whole file was read, but the
  // answer of the step decides.
  const std::string exact = dir.Write("exact.bin", Pattern(520193));
  EXPECT_EQ(HashRecordingSteps(exact, [](std::size_t) { return false; }).result.end,
            HashEnd::kStopped);
  EXPECT_EQ(OpenDescriptorCount(), open_before);
}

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

TEST(FileHashTest, AFileThatChangesWhileItIsReadIsHashedAsReadToItsNewEnd) {
  // The change happens at the first step, after 512 KiB. The new contents begin with the old
  // bytes, so whatever the reader holds in its buffers stays right; it must read on to where the
  // file now ends, not to where it ended when the hashing began.
  const std::string original = Pattern(8 * kStepBytes);
  struct Case {
    const char* name;
    std::size_t new_size;
  };
  for (const Case& c : {Case{"grows", 8 * kStepBytes + 100000}, Case{"shrinks", 6 * kStepBytes}}) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::string path = dir.Write("changing.bin", original);
    const std::string changed = Pattern(c.new_size);  // same bytes, another length
    const RecordedHash hashed = HashRecordingSteps(path, [&](std::size_t step) {
      if (step == 1) dir.Write("changing.bin", changed);  // truncates in place, same file
      return true;
    });
    EXPECT_EQ(hashed.result.end, HashEnd::kComplete);
    EXPECT_EQ(hashed.result.bytes_read, static_cast<std::int64_t>(c.new_size));
    EXPECT_EQ(DigestText(hashed.result.digest), DigestOf(changed));
  }
}

// Peak resident size since the last reset, in KiB; the reset makes the peak the current size.
std::optional<long> PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmHWM:" && status >> value) return value;
  }
  return std::nullopt;
}

bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

TEST(FileHashTest, FileBeyondFourGibibytesIsHashedWholeInFlatMemory) {
  // A sparse file of 2^32 + 4097 bytes: "head" at its start, "tail" as its last bytes, zeros
  // between. The digest was taken with coreutils' md5sum from the same file.
  constexpr std::int64_t kSize = (std::int64_t{1} << 32) + 4097;
  const TempDir dir;
  const std::string path = dir.File("sparse.bin");
  {
    std::ofstream out(path, std::ios::binary);
    out << "head";
  }
  std::filesystem::resize_file(path, kSize);
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(kSize - 4);
    out << "tail";
    ASSERT_TRUE(out.good());
  }
  ASSERT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(kSize));

  const bool peak_known = ResetPeakResident() && PeakResidentKiB().has_value();
  const long peak_before = peak_known ? *PeakResidentKiB() : 0;
  const RecordedHash hashed = HashRecordingSteps(path);
  EXPECT_EQ(hashed.result.end, HashEnd::kComplete);
  EXPECT_EQ(hashed.result.bytes_read, kSize);
  EXPECT_EQ(DigestText(hashed.result.digest), "eb182b7ed54a08c9b6f3a29f5fdc1e89");
  // A step after every 128 reads; the byte counts go on beyond 32 bits.
  ASSERT_EQ(hashed.steps.size(), 8192u);
  for (std::size_t i = 0; i < hashed.steps.size(); ++i) {
    ASSERT_EQ(hashed.steps[i], static_cast<std::int64_t>(i + 1) * kStepBytes) << "step " << i;
  }
  EXPECT_EQ(ProgressPosition(hashed.steps.back(), kSize), 99);
  if (peak_known) {
    // Nothing of the file stays in memory: the peak grows by the buffers and the list of steps
    // at most, nowhere near the file's size.
    EXPECT_LT(*PeakResidentKiB() - peak_before, 8 * 1024) << "KiB above the peak before";
  }
}

}  // namespace
