// Hashing a file with a progress step after every 512 KiB: the steps and what they report
// whatever the sizes of the blocks read, stopping at any step or while waiting for data, reads
// that fail, the files that are refused, files that change while they are read, and files beyond
// 4 GiB in flat memory.

#include "digest/FileHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Descriptors.h"
#include "HashRecording.h"
#include "ShaReference.h"
#include "TempDir.h"
#include "TestData.h"
#include "digest/HashKind.h"
#include "platform/ReadAhead.h"

namespace {

using digest::FileHashResult;
using digest::HashEnd;
using digest::HashFile;
using digest::HashFileAlone;
using digest::HashKind;
using digest::HashStream;
using digest::HashStreamAlone;
using digest::ProgressPosition;
using platform::ReadEvent;

constexpr std::int64_t kStepBytes = 128 * 4096;  // 524,288

RecordedHash HashStreamRecordingSteps(platform::BlockStream& stream,
                                      const std::function<bool(std::size_t)>& answer = {},
                                      const digest::WaitStep& on_wait = {}) {
  RecordedHash recorded;
  recorded.result = HashStream(stream, {[&](std::int64_t bytes_read) {
                                          recorded.steps.push_back(bytes_read);
                                          return !answer || answer(recorded.steps.size());
                                        },
                                        on_wait});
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

// Where the steps fall: after every 128 pieces of 4096 bytes, the last piece of the file counting
// even when it is short.
struct StepCase {
  std::size_t size;
  std::vector<std::int64_t> steps;
};
const StepCase kStepCases[] = {
    {0, {}},
    {1, {}},
    {4096, {}},
    {520192, {}},        // 127 pieces of 4096
    {520193, {520193}},  // the 128th piece carries the last byte
    {524288, {524288}},  // the step comes before the end is seen
    {3 * 524288 + 1, {524288, 1048576, 1572864}},
    {3 * 524288 + 520193, {524288, 1048576, 1572864, 3 * 524288 + 520193}},
};

TEST(FileHashTest, StepsComeAfterEvery128ReadsThatYieldBytes) {
  const TempDir dir;
  for (const StepCase& c : kStepCases) {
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

TEST(FileHashTest, StepsAndDigestDoNotDependOnTheSizesOfTheBlocksRead) {
  const std::vector<std::vector<std::size_t>> block_sizes = {
      {7}, {4095}, {4096}, {65536}, {std::size_t{1} << 20}, {1, 524287, 3, 600000, 64}};
  for (const StepCase& c : kStepCases) {
    const std::string data = Pattern(c.size);
    for (const auto& sizes : block_sizes) {
      SCOPED_TRACE(testing::Message() << c.size << " bytes in blocks of " << sizes.front());
      ScriptedStream stream(data, sizes);
      const RecordedHash hashed = HashStreamRecordingSteps(stream);
      EXPECT_EQ(hashed.result.end, HashEnd::kComplete);
      EXPECT_EQ(hashed.steps, c.steps);
      EXPECT_EQ(DigestText(hashed.result.digest), DigestOf(data));
    }
  }
}

TEST(FileHashTest, AFailedReadEndsTheHashingWithoutADigest) {
  // The medium fails 3 MiB into an 8 MiB file: the steps up to there are taken, then the hashing
  // ends with the system's reason and no digest, however the blocks fell.
  const std::string data = Pattern(8 << 20);
  for (const std::size_t block : {std::size_t{4096}, std::size_t{1} << 20, std::size_t{777777}}) {
    SCOPED_TRACE(block);
    ScriptedStream stream(data, {block}, 0, std::size_t{3} << 20);
    const RecordedHash hashed = HashStreamRecordingSteps(stream);
    EXPECT_EQ(hashed.result.end, HashEnd::kReadFailed);
    EXPECT_EQ(hashed.result.error, std::errc::io_error);
    EXPECT_EQ(hashed.result.bytes_read, 3 << 20);
    EXPECT_EQ(hashed.steps.size(), 6u);
    EXPECT_EQ(hashed.result.digest, Md5Digest{}) << "no digest of the bytes read before";
  }
}

TEST(FileHashTest, WhileWaitingForDataTheCallerIsAskedWhetherToGoOn) {
  const std::string data = Pattern(3 * kStepBytes);
  // Two empty waits before every block: each asks the caller, and the hashing goes on.
  {
    ScriptedStream stream(data, {kStepBytes}, 2);
    int waits = 0;
    const RecordedHash hashed = HashStreamRecordingSteps(stream, {}, [&] { return ++waits > 0; });
    EXPECT_EQ(hashed.result.end, HashEnd::kComplete);
    EXPECT_EQ(waits, 8) << "two before each of the three blocks and before the end";
    EXPECT_EQ(DigestText(hashed.result.digest), DigestOf(data));
  }
  // A caller that says stop while the data is late ends the hashing there, without a digest.
  {
    ScriptedStream stream(data, {kStepBytes}, 2);
    int waits = 0;
    const RecordedHash hashed = HashStreamRecordingSteps(stream, {}, [&] { return ++waits < 3; });
    EXPECT_EQ(hashed.result.end, HashEnd::kStopped);
    EXPECT_EQ(hashed.result.bytes_read, kStepBytes);
    EXPECT_EQ(hashed.steps, (std::vector<std::int64_t>{kStepBytes}));
  }
  // Without a waiting step the hashing simply waits on.
  {
    ScriptedStream stream(data, {kStepBytes}, 2);
    EXPECT_EQ(HashStreamRecordingSteps(stream).result.end, HashEnd::kComplete);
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
    const auto hashed = HashFile(dir.Write("f", contents), {[](std::int64_t) { return true; }, {}});
    EXPECT_EQ(hashed.end, HashEnd::kComplete);
    EXPECT_EQ(DigestText(hashed.digest), expected);
  }
}

TEST(FileHashTest, AStepThatSaysStopEndsTheHashingAndClosesTheFile) {
  const TempDir dir;
  constexpr int kSteps = 9;  // 4.5 MiB: more than the reader holds ahead
  const std::string path = dir.Write("big.bin", Pattern(kSteps * kStepBytes - 1000));
  const std::size_t open_before = OpenDescriptorCount();
  // Stopping at every step, the last one after the final byte included: the answer of the step
  // decides even when the whole file has been read.
  for (int stop_at = 1; stop_at <= kSteps; ++stop_at) {
    SCOPED_TRACE(stop_at);
    const RecordedHash hashed = HashRecordingSteps(
        path, [&](std::size_t step) { return static_cast<int>(step) < stop_at; });
    EXPECT_EQ(hashed.result.end, HashEnd::kStopped);
    EXPECT_EQ(hashed.steps.size(), static_cast<std::size_t>(stop_at));
    EXPECT_EQ(hashed.result.bytes_read, hashed.steps.back());
    EXPECT_EQ(OpenDescriptorCount(), open_before);
  }
}

// The change of a file while it is read, made by the reader itself when it reaches `at`, so that
// the moment is exact: the file is cut to, or grown to, `size` bytes of the pattern. (On POSIX the
// reads run in a process of their own, which has these values as they were when the hashing
// began.)
struct ChangeWhileRead {
  char path[4096];
  long at;
  long size;
  const char* bytes;  // the pattern, `size` bytes at least
  bool done;
} g_change;

long ReadAndChangeTheFile(int fd, void* buffer, std::size_t size) {
  const long position = DescriptorPosition(fd);
  if (!g_change.done && position >= g_change.at) {
    g_change.done = true;
    if (!ChangeFileSize(g_change.path, g_change.size, g_change.bytes)) return -1;
  }
  return ReadDescriptor(fd, buffer, size);
}

TEST(FileHashTest, AFileThatChangesWhileItIsReadIsHashedAsReadToItsNewEnd) {
  // The reads go on to where the file ends when they get there, not to where it ended when the
  // hashing began. The new contents begin with the old bytes, so everything read before the
  // change stays right.
  struct Case {
    const char* name;
    std::size_t new_size;
  };
  const std::size_t original_size = 12 * kStepBytes;
  for (const Case& c : {Case{"grows", 20 * kStepBytes + 100000}, Case{"shrinks", 7 * kStepBytes}}) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const std::string path = dir.Write("changing.bin", Pattern(original_size));
    const std::string changed = Pattern(c.new_size);
    g_change = {};
    path.copy(g_change.path, sizeof g_change.path - 1);
    g_change.at = 4 * kStepBytes;  // where a read begins, whatever the size of the blocks
    g_change.size = static_cast<long>(c.new_size);
    g_change.bytes = changed.data();
    platform::ReadAheadOptions options;
    options.read = ReadAndChangeTheFile;
    const FileHashResult hashed = HashFile(path, {[](std::int64_t) { return true; }, {}}, options);
    EXPECT_EQ(hashed.end, HashEnd::kComplete);
    EXPECT_EQ(hashed.bytes_read, static_cast<std::int64_t>(c.new_size));
    EXPECT_EQ(DigestText(hashed.digest), DigestOf(changed));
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

// ---- A SHA hash beside MD5, or alone ---------------------------------------------------------

constexpr HashKind kShaKinds[] = {HashKind::kSha1, HashKind::kSha256, HashKind::kSha512};

TEST(FileHashShaTest, BothHashesComeFromOneReadingWithTheStepsOfMd5Alone) {
  // Every block is handed to the worker and waited for: blocks of a few bytes are taken only
  // for the small files, where they cost no more than a moment.
  const std::vector<std::vector<std::size_t>> block_sizes = {
      {7}, {4096}, {std::size_t{1} << 20}, {1, 524287, 3, 600000, 64}};
  for (const HashKind kind : kShaKinds) {
    for (const StepCase& c : kStepCases) {
      const std::string data = Pattern(c.size);
      const std::string md5 = DigestOf(data);
      const std::string sha = sha_reference::DigestText(kind, data);
      for (const auto& sizes : block_sizes) {
        if (sizes.front() < 64 && sizes.size() == 1 && c.size > 5000) continue;
        SCOPED_TRACE(testing::Message() << digest::HashName(kind) << ", " << c.size
                                        << " bytes in blocks of " << sizes.front());
        ScriptedStream stream(data, sizes);
        const RecordedHash hashed = Recording(
            [&](const digest::HashSteps& steps) { return HashStream(stream, steps, kind); });
        EXPECT_EQ(hashed.result.end, HashEnd::kComplete);
        EXPECT_EQ(hashed.steps, c.steps);
        EXPECT_EQ(hashed.result.bytes_read, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(DigestText(hashed.result.digest), md5);
        EXPECT_EQ(hashed.result.extra_digest, sha);
      }
    }
  }
}

TEST(FileHashShaTest, AHashAloneTakesTheSameStepsAndGivesOnlyItsDigest) {
  const std::vector<std::size_t> block_sizes = {4095, std::size_t{1} << 20};
  for (const HashKind kind :
       {HashKind::kMd5, HashKind::kSha1, HashKind::kSha256, HashKind::kSha512}) {
    for (const StepCase& c : kStepCases) {
      const std::string data = Pattern(c.size);
      const std::string expected =
          kind == HashKind::kMd5 ? DigestOf(data) : sha_reference::DigestText(kind, data);
      for (const std::size_t block : block_sizes) {
        SCOPED_TRACE(testing::Message() << digest::HashName(kind) << " alone, " << c.size
                                        << " bytes in blocks of " << block);
        ScriptedStream stream(data, {block});
        const RecordedHash hashed = Recording(
            [&](const digest::HashSteps& steps) { return HashStreamAlone(stream, kind, steps); });
        EXPECT_EQ(hashed.result.end, HashEnd::kComplete);
        EXPECT_EQ(hashed.steps, c.steps);
        EXPECT_EQ(hashed.result.extra_digest, expected);
        // Without MD5 there is no MD5 digest; MD5 alone gives it in both forms.
        EXPECT_EQ(DigestText(hashed.result.digest),
                  kind == HashKind::kMd5 ? expected : DigestText(Md5Digest{}));
      }
    }
  }
}

TEST(FileHashShaTest, FilesAreReadOnceForBothHashesAndAgainForAHashAlone) {
  const TempDir dir;
  const std::string data = Pattern(5 * kStepBytes + 12345);
  const std::string path = dir.Write("file.bin", data);
  const std::size_t open_before = OpenDescriptorCount();
  for (const HashKind kind : kShaKinds) {
    SCOPED_TRACE(digest::HashName(kind));
    const RecordedHash both =
        Recording([&](const digest::HashSteps& steps) { return HashFile(path, steps, kind); });
    EXPECT_EQ(both.result.end, HashEnd::kComplete);
    EXPECT_EQ(DigestText(both.result.digest), DigestOf(data));
    EXPECT_EQ(both.result.extra_digest, sha_reference::DigestText(kind, data));
    EXPECT_EQ(both.steps.size(), 5u);
    const RecordedHash alone =
        Recording([&](const digest::HashSteps& steps) { return HashFileAlone(path, kind, steps); });
    EXPECT_EQ(alone.result.end, HashEnd::kComplete);
    EXPECT_EQ(alone.result.extra_digest, both.result.extra_digest);
    EXPECT_EQ(alone.steps, both.steps);
    // A file that is not there, or no regular file, is refused by both in the same way.
    for (const std::string& refused : {dir.File("missing"), dir.path().string()}) {
      EXPECT_EQ(HashFile(refused, {[](std::int64_t) { return true; }, {}}, kind).end,
                HashEnd::kCannotOpen);
      EXPECT_EQ(HashFileAlone(refused, kind, {[](std::int64_t) { return true; }, {}}).end,
                HashEnd::kCannotOpen);
    }
  }
  // Asking for MD5 as the further hash is asking for MD5 alone, with its text given twice.
  const FileHashResult md5 =
      HashFile(path, {[](std::int64_t) { return true; }, {}}, HashKind::kMd5);
  EXPECT_EQ(md5.extra_digest, DigestOf(data));
  EXPECT_EQ(DigestText(md5.digest), DigestOf(data));
  EXPECT_EQ(OpenDescriptorCount(), open_before);
}

TEST(FileHashShaTest, StopsAndFailuresEndBothHashesWithoutADigest) {
  const TempDir dir;
  constexpr int kSteps = 9;
  const std::string path = dir.Write("big.bin", Pattern(kSteps * kStepBytes - 1000));
  const std::size_t open_before = OpenDescriptorCount();
  for (const HashKind kind : kShaKinds) {
    SCOPED_TRACE(digest::HashName(kind));
    // A step that says stop, at every step, the one after the last byte included.
    for (int stop_at = 1; stop_at <= kSteps; ++stop_at) {
      SCOPED_TRACE(stop_at);
      for (const bool alone : {false, true}) {
        const RecordedHash hashed = Recording(
            [&](const digest::HashSteps& steps) {
              return alone ? HashFileAlone(path, kind, steps) : HashFile(path, steps, kind);
            },
            [&](std::size_t step) { return static_cast<int>(step) < stop_at; });
        EXPECT_EQ(hashed.result.end, HashEnd::kStopped);
        EXPECT_EQ(hashed.steps.size(), static_cast<std::size_t>(stop_at));
        EXPECT_EQ(hashed.result.bytes_read, hashed.steps.back());
        EXPECT_EQ(hashed.result.digest, Md5Digest{});
        EXPECT_EQ(hashed.result.extra_digest, "");
      }
    }
    EXPECT_EQ(OpenDescriptorCount(), open_before);

    // A read that fails part way, in blocks that fall anyhow.
    const std::string data = Pattern(8 << 20);
    for (const std::size_t block : {std::size_t{4096}, std::size_t{777777}}) {
      ScriptedStream stream(data, {block}, 0, std::size_t{3} << 20);
      const RecordedHash hashed = Recording(
          [&](const digest::HashSteps& steps) { return HashStream(stream, steps, kind); });
      EXPECT_EQ(hashed.result.end, HashEnd::kReadFailed);
      EXPECT_EQ(hashed.result.error, std::errc::io_error);
      EXPECT_EQ(hashed.result.bytes_read, 3 << 20);
      EXPECT_EQ(hashed.result.extra_digest, "");
    }
    // The caller walks away while the data is late.
    ScriptedStream late(Pattern(3 * kStepBytes), {kStepBytes}, 2);
    int waits = 0;
    const RecordedHash walked =
        Recording([&](const digest::HashSteps& steps) { return HashStream(late, steps, kind); }, {},
                  [&] { return ++waits < 3; });
    EXPECT_EQ(walked.result.end, HashEnd::kStopped);
    EXPECT_EQ(walked.result.bytes_read, kStepBytes);
    EXPECT_EQ(walked.result.extra_digest, "");
  }
}

TEST(FileHashShaTest, AStopDoesNotWaitForTheShaSideToHashTheRestOfItsBlock) {
  // One block of 128 MiB: SHA-512 takes a fifth of a second or more over it. A stop at the first
  // step, 512 KiB in, must not wait for the rest of the block: only for the piece the worker is
  // on. The time the whole block takes is measured on this machine, as it is loaded now.
  const std::string block(std::size_t{128} << 20, 'x');
  using Clock = std::chrono::steady_clock;
  const auto whole_start = Clock::now();
  ScriptedStream whole_stream(block, {block.size()});
  const FileHashResult whole =
      HashStreamAlone(whole_stream, HashKind::kSha512, {[](std::int64_t) { return true; }, {}});
  const auto whole_time = Clock::now() - whole_start;
  ASSERT_EQ(whole.end, HashEnd::kComplete);

  ScriptedStream stream(block, {block.size()});
  Clock::time_point stop_said{};
  const FileHashResult stopped = HashStream(stream,
                                            {[&](std::int64_t) {
                                               stop_said = Clock::now();
                                               return false;
                                             },
                                             {}},
                                            HashKind::kSha512);
  const auto stop_time = Clock::now() - stop_said;
  EXPECT_EQ(stopped.end, HashEnd::kStopped);
  EXPECT_EQ(stopped.bytes_read, kStepBytes);
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  std::printf("SHA-512 of 128 MiB: %lld ms; from the stop to the end: %lld ms\n",
              static_cast<long long>(ms(whole_time)), static_cast<long long>(ms(stop_time)));
  EXPECT_LT(stop_time * 8, whole_time);
}

}  // namespace
