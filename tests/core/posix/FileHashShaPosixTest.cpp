// Hashing a SHA hash beside MD5 on POSIX systems: the worker thread that only a second hash
// starts, a process without room for one, and media that fail or hang on a FUSE file system.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Descriptors.h"
#include "FaultFs.h"
#include "HashRecording.h"
#include "ShaReference.h"
#include "TempDir.h"
#include "TestData.h"
#include "digest/HashKind.h"

namespace {

using digest::FileHashResult;
using digest::HashEnd;
using digest::HashFile;
using digest::HashFileAlone;
using digest::HashKind;
using digest::HashStream;

constexpr std::int64_t kStepBytes = 128 * 4096;  // 524,288

// The threads of this process now.
std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

TEST(FileHashShaTest, OnlyASecondHashBesideMd5StartsAThread) {
  const TempDir dir;
  const std::string path = dir.Write("file.bin", Pattern(3 * kStepBytes));
  struct Case {
    const char* what;
    std::function<FileHashResult(const digest::HashSteps&)> run;
    std::size_t more_threads;
  };
  const Case cases[] = {
      {"MD5", [&](const digest::HashSteps& steps) { return HashFile(path, steps); }, 0},
      {"MD5 and SHA-256",
       [&](const digest::HashSteps& steps) { return HashFile(path, steps, HashKind::kSha256); }, 1},
      {"SHA-256 alone",
       [&](const digest::HashSteps& steps) {
         return HashFileAlone(path, HashKind::kSha256, steps);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = ThreadCount();
    std::vector<std::size_t> during;
    const FileHashResult result = c.run({[&](std::int64_t) {
                                           during.push_back(ThreadCount());
                                           return true;
                                         },
                                         {}});
    EXPECT_EQ(result.end, HashEnd::kComplete);
    EXPECT_EQ(during, std::vector<std::size_t>(3, before + c.more_threads));
    // The worker is gone when the hashing ends. (A reader process slow to end is collected by a
    // short-lived thread of its own: give that a moment.)
    for (int i = 0; i < 100 && ThreadCount() != before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ThreadCount(), before);
  }
}

// Whether this build runs under AddressSanitizer, whose shadow memory a limit on the address
// space would break.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// The size of this process's address space, in bytes, or 0.
std::uint64_t AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    std::uint64_t kib = 0;
    if (key == "VmSize:" && status >> kib) return kib * 1024;
  }
  return 0;
}

TEST(FileHashShaTest, WithoutAThreadToSpareBothHashesRunOnTheCallersThread) {
  if (kAddressSanitizer) GTEST_SKIP() << "a limit on the address space breaks AddressSanitizer";
  // In a child process whose address space cannot grow by a thread's stack, so that no thread
  // can be started: the hashing must still give both digests, on the one thread there is.
  const std::string data = Pattern(3 * kStepBytes + 999);
  const std::string md5 = DigestOf(data);
  const std::string sha = sha_reference::DigestText(HashKind::kSha256, data);
  ScriptedStream stream(data, {std::size_t{1} << 20});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{AddressSpaceBytes() + (std::uint64_t{2} << 20),
                       AddressSpaceBytes() + (std::uint64_t{2} << 20)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    bool one_thread = true;
    const FileHashResult result = HashStream(stream,
                                             {[&](std::int64_t) {
                                                one_thread = one_thread && ThreadCount() == 1;
                                                return true;
                                              },
                                              {}},
                                             HashKind::kSha256);
    const bool right = result.end == HashEnd::kComplete && DigestText(result.digest) == md5 &&
                       result.extra_digest == sha;
    ::_exit(right && one_thread ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong digests or a thread was started; 2: no limit";
}

TEST(FileHashShaTest, MediaThatFailOrHangEndBothHashesAsTheyEndMd5) {
  const FaultFs faults;
  SKIP_UNLESS_MOUNTED(faults);
  const std::size_t open_before = OpenDescriptorCount();
  const RecordedHash failed = Recording([&](const digest::HashSteps& steps) {
    return HashFile(faults.File("fail-at-3m.bin"), steps, HashKind::kSha256);
  });
  EXPECT_EQ(failed.result.end, HashEnd::kReadFailed);
  EXPECT_EQ(failed.result.error, std::errc::io_error);
  EXPECT_EQ(failed.result.bytes_read, 3 << 20);
  EXPECT_EQ(failed.steps.size(), 6u);
  EXPECT_EQ(failed.result.extra_digest, "");
  EXPECT_EQ(OpenDescriptorCount(), open_before);

  // A read that hangs: the caller is asked on while it waits, and can walk away at once.
  using Clock = std::chrono::steady_clock;
  Clock::time_point hang_seen{};
  Clock::time_point last_asked{};
  const FileHashResult hung = HashFile(
      faults.File("hang-at-4m.bin"),
      {[](std::int64_t) { return true; },
       [&] {
         last_asked = Clock::now();
         if (hang_seen == Clock::time_point{} && faults.WaitForHang(std::chrono::milliseconds(0)))
           hang_seen = Clock::now();
         return hang_seen == Clock::time_point{} ||
                Clock::now() - hang_seen < std::chrono::milliseconds(300);
       }},
      HashKind::kSha512);
  EXPECT_EQ(hung.end, HashEnd::kStopped);
  EXPECT_EQ(hung.bytes_read, 4 << 20);
  EXPECT_EQ(hung.extra_digest, "");
  ASSERT_NE(hang_seen, Clock::time_point{}) << "the read never hung";
  EXPECT_LT(Clock::now() - last_asked, std::chrono::milliseconds(250));
}

}  // namespace
