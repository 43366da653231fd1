// The hashing path with a SHA hash beside MD5, over a 2 GiB file in the page cache: MD5 and
// SHA-256 from one reading against MD5 alone and against coreutils' sha256sum, in the same run
// with the repetitions of all sides interleaved. SHA-512 and SHA-1 beside MD5 run against
// sha512sum and sha1sum alike, and SHA-256 alone (what Compare computes when the last analysis
// did not) against sha256sum. The hashing runs as the window calls it, with a progress step every
// 512 KiB (here the bar's position is computed and nothing drawn), on this thread for MD5 and on
// a worker for the SHA hash. Prints the Google Benchmark table with every repetition, then the
// ratios of the median throughputs (above 1.00: the first side is faster) with the user and
// system CPU time of each side.
//
// Environment: SUMVERA_BENCH_DIR, the folder for the file (default: the temporary folder);
// SUMVERA_BENCH_MIB, its size in MiB (default 2048).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FileBench.h"
#include "MedianReporter.h"
#include "digest/FileHash.h"

namespace {

using bench::CpuTime;
using digest::HashKind;

std::string g_file;
std::int64_t g_size = 0;
volatile std::int32_t g_position = 0;  // where the bar would stand

digest::HashSteps Steps() {
  return {[](std::int64_t bytes_read) {
            g_position = digest::ProgressPosition(bytes_read, g_size).value_or(0);
            return true;
          },
          [] { return true; }};
}

// Our side: MD5 with `extra` beside it (none: MD5 alone), or `extra` alone.
struct OurSide {
  std::optional<HashKind> extra;
  bool alone = false;
};

// The digests our side gives, "md5 sha" (either may be missing), or empty when it failed.
std::string HashOnce(const OurSide& side) {
  const digest::FileHashResult result = side.alone
                                            ? digest::HashFileAlone(g_file, *side.extra, Steps())
                                            : digest::HashFile(g_file, Steps(), side.extra);
  if (result.end != digest::HashEnd::kComplete) return {};
  return (side.alone ? std::string() : DigestText(result.digest)) + " " + result.extra_digest;
}

void Record(benchmark::State& state, const CpuTime& used) {
  state.SetBytesProcessed(state.iterations() * g_size);
  state.counters["user_s"] = benchmark::Counter(used.user, benchmark::Counter::kAvgIterations);
  state.counters["sys_s"] = benchmark::Counter(used.system, benchmark::Counter::kAvgIterations);
}

void BM_Ours(benchmark::State& state, OurSide side) {
  CpuTime used;
  for (auto _ : state) {
    const CpuTime start = CpuTime::Now();
    if (HashOnce(side).empty()) state.SkipWithError("hashing failed");
    const CpuTime spent = CpuTime::Now() - start;
    used.user += spent.user;
    used.system += spent.system;
  }
  Record(state, used);
}

void BM_Tool(benchmark::State& state, const char* tool) {
  CpuTime used;
  for (auto _ : state) {
    CpuTime spent;
    if (bench::RunChecksumTool(tool, g_file, "/dev/null", &spent) != 0)
      state.SkipWithError("the tool failed");
    used.user += spent.user;
    used.system += spent.system;
  }
  Record(state, used);
}

template <typename Function, typename Argument>
void Register(const std::string& name, Function function, Argument argument) {
  benchmark::RegisterBenchmark(name.c_str(), function, argument)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(5);
}

void PrintRatio(const MedianReporter& reporter, const char* first, const char* second) {
  const double first_speed = reporter.Median(first, "bytes_per_second");
  const double second_speed = reporter.Median(second, "bytes_per_second");
  if (first_speed <= 0.0 || second_speed <= 0.0) {
    std::printf("%s / %s: not measured\n", first, second);
    return;
  }
  std::printf(
      "%-22s / %-14s %.2f  (%.1f MiB/s, user %.3f s, sys %.3f s; %.1f MiB/s, user %.3f s, sys "
      "%.3f s)\n",
      first, second, first_speed / second_speed, first_speed / bench::kMiB,
      reporter.Median(first, "user_s"), reporter.Median(first, "sys_s"), second_speed / bench::kMiB,
      reporter.Median(second, "user_s"), reporter.Median(second, "sys_s"));
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeInterleaved(argc, argv)) return 1;
  g_size = bench::FileSizeFromEnvironment();
  const bench::ScratchFolder folder;
  g_file = folder.File("random.bin");
  bench::WriteRandomFile(g_file, g_size);

  // The first runs bring the file into the page cache and check that all sides agree.
  const std::string md5 = bench::ToolDigest("md5sum", g_file, folder.File("tool.txt"));
  struct Check {
    HashKind kind;
    const char* tool;
  };
  for (const Check& check :
       {Check{HashKind::kSha256, "sha256sum"}, Check{HashKind::kSha512, "sha512sum"},
        Check{HashKind::kSha1, "sha1sum"}}) {
    const std::string ours = HashOnce({check.kind, false});
    const std::string alone = HashOnce({check.kind, true});
    const std::string theirs =
        md5 + " " + bench::ToolDigest(check.tool, g_file, folder.File("tool.txt"));
    const bool agree = ours == theirs && alone == theirs.substr(md5.size());
    std::printf("%s of the %lld MiB file: ours %s, md5sum and %s %s (%s)\n",
                std::string(digest::HashName(check.kind)).c_str(),
                static_cast<long long>(g_size >> 20), ours.c_str(), check.tool, theirs.c_str(),
                agree ? "agree" : "DIFFER");
    if (!agree) return 1;
  }
  std::fflush(stdout);

  Register("MD5", BM_Ours, OurSide{std::nullopt, false});
  Register("MD5+SHA-256", BM_Ours, OurSide{HashKind::kSha256, false});
  Register("MD5+SHA-512", BM_Ours, OurSide{HashKind::kSha512, false});
  Register("MD5+SHA-1", BM_Ours, OurSide{HashKind::kSha1, false});
  Register("SHA-256 alone", BM_Ours, OurSide{HashKind::kSha256, true});
  Register("sha256sum", BM_Tool, "sha256sum");
  Register("sha512sum", BM_Tool, "sha512sum");
  Register("sha1sum", BM_Tool, "sha1sum");
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);

  std::printf("\nratios of the median throughputs, file in the page cache:\n");
  PrintRatio(reporter, "MD5+SHA-256", "sha256sum");
  PrintRatio(reporter, "MD5+SHA-256", "MD5");
  PrintRatio(reporter, "MD5+SHA-512", "sha512sum");
  PrintRatio(reporter, "MD5+SHA-512", "MD5");
  PrintRatio(reporter, "MD5+SHA-1", "sha1sum");
  PrintRatio(reporter, "MD5+SHA-1", "MD5");
  PrintRatio(reporter, "SHA-256 alone", "sha256sum");
  return 0;
}
