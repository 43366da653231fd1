// The whole hashing path on the real window (offscreen) against coreutils' md5sum in the same run,
// over a 2 GiB file: held in the page cache, and evicted from it before every run so that both
// sides wait for the disk. HashFileWithProgress runs as the analysis calls it, with its progress
// steps, repaints and event handling. Prints the usual Google Benchmark table, then the ratios of
// the median wall-clock throughputs (above 1.00 means ours is faster) and the user and system
// CPU time of each side (ours includes the reader process). The repetitions of the sides run in
// random interleaved order, so all see the same machine.
//
// Then, outside the timed runs: the longest time the window went without handling its events
// while a file was hashed (a click waits at most this long), and the resident size over an 8 GiB
// sparse file, to show that memory stays flat whatever the file's size.
//
// Environment: SUMVERA_BENCH_DIR, the folder for the files (default: the temporary folder);
// SUMVERA_BENCH_MIB, the size of the file in MiB (default 2048).

#include <benchmark/benchmark.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileBench.h"
#include "MedianReporter.h"
#include "app/Unit1.h"
#include "components/Application.h"

namespace {

using bench::CpuTime;

constexpr std::int64_t kSparseSize = std::int64_t{8} << 30;

std::string g_file;
std::int64_t g_size = 0;

// What the analysis does around the call: the size, the bar at 0, Cancel enabled.
std::optional<std::string> HashOnTheWindow(const std::string& path, std::int64_t size) {
  CurrentFileSize = size;
  Form1->ProgressBar1.SetPosition(0);
  Form1->Button5.SetEnabled(true);
  std::string digest;
  const bool done = Form1->HashFileWithProgress(path, digest);
  Form1->Button5.SetEnabled(false);
  if (!done) return std::nullopt;
  return digest;
}

void Record(benchmark::State& state, const CpuTime& used) {
  state.SetBytesProcessed(state.iterations() * g_size);
  state.counters["user_s"] = benchmark::Counter(used.user, benchmark::Counter::kAvgIterations);
  state.counters["sys_s"] = benchmark::Counter(used.system, benchmark::Counter::kAvgIterations);
}

void Evict(benchmark::State& state) {
  state.PauseTiming();
  if (!bench::EvictFromCache(g_file)) state.SkipWithError("the page cache cannot be emptied");
  state.ResumeTiming();
}

void BM_Ours(benchmark::State& state, bool evicted) {
  CpuTime used;
  for (auto _ : state) {
    if (evicted) Evict(state);
    const CpuTime start = CpuTime::Now();
    if (!HashOnTheWindow(g_file, g_size)) state.SkipWithError("hashing failed");
    const CpuTime spent = CpuTime::Now() - start;
    used.user += spent.user;
    used.system += spent.system;
  }
  Record(state, used);
}

void BM_Md5sum(benchmark::State& state, bool evicted) {
  CpuTime used;
  for (auto _ : state) {
    if (evicted) Evict(state);
    CpuTime spent;
    if (bench::RunMd5sum(g_file, "/dev/null", &spent) != 0) state.SkipWithError("md5sum failed");
    used.user += spent.user;
    used.system += spent.system;
  }
  Record(state, used);
}

// The longest time between two turns of the window's event handling while `path` is hashed: a
// zero timer runs at every turn.
double LongestEventGapMs(const std::string& path, std::int64_t size) {
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> turns;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, &probe, [&] { turns.push_back(Clock::now()); });
  probe.start();
  const auto start = Clock::now();
  turns.push_back(start);
  HashOnTheWindow(path, size);
  turns.push_back(Clock::now());
  double longest = 0.0;
  for (std::size_t i = 1; i < turns.size(); ++i)
    longest = std::max(longest,
                       std::chrono::duration<double, std::milli>(turns[i] - turns[i - 1]).count());
  return longest;
}

// A value from /proc/self/status, in KiB.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    long value = 0;
    if (word == key && status >> value) return value;
  }
  return -1;
}

void ReportFlatMemory(const bench::ScratchFolder& folder) {
  const std::string sparse = folder.File("sparse-8g.bin");
  std::ofstream(sparse, std::ios::binary).close();
  std::filesystem::resize_file(sparse, static_cast<std::uintmax_t>(kSparseSize));
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
  const long rss_before = StatusKiB("VmRSS:");
  const long peak_before = StatusKiB("VmHWM:");
  const bool done = HashOnTheWindow(sparse, kSparseSize).has_value();
  const long rss_after = StatusKiB("VmRSS:");
  const long peak_after = StatusKiB("VmHWM:");
  std::printf(
      "memory, 8 GiB sparse file%s: RSS before %ld KiB, after %ld KiB; peak %ld KiB above "
      "the start\n",
      done ? "" : " (HASHING FAILED)", rss_before, rss_after, peak_after - peak_before);
}

void PrintRatio(const MedianReporter& reporter, const char* ours, const char* theirs,
                const char* what) {
  const double our_speed = reporter.Median(ours, "bytes_per_second");
  const double their_speed = reporter.Median(theirs, "bytes_per_second");
  if (our_speed <= 0.0 || their_speed <= 0.0) {
    std::printf("ratio ours/md5sum (%s): not measured\n", what);
    return;
  }
  std::printf(
      "ratio ours/md5sum (%s): %.2f  (ours %.1f MiB/s, user %.3f s, sys %.3f s; md5sum %.1f "
      "MiB/s, user %.3f s, sys %.3f s)\n",
      what, our_speed / their_speed, our_speed / bench::kMiB, reporter.Median(ours, "user_s"),
      reporter.Median(ours, "sys_s"), their_speed / bench::kMiB, reporter.Median(theirs, "user_s"),
      reporter.Median(theirs, "sys_s"));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication application(argc, argv);
  if (!bench::InitializeInterleaved(argc, argv)) return 1;

  g_size = bench::FileSizeFromEnvironment();
  const bench::ScratchFolder folder;
  g_file = folder.File("random.bin");
  bench::WriteRandomFile(g_file, g_size);
  TForm1 form;

  // The first runs bring the file into the page cache and check that both sides agree.
  const auto ours = HashOnTheWindow(g_file, g_size);
  const std::string theirs = bench::Md5sumDigest(g_file, folder.File("md5sum.txt"));
  if (!ours || theirs.empty()) {
    std::fprintf(stderr, "warm-up failed: md5sum or our hashing did not finish\n");
    return 1;
  }
  std::printf("digest of the %lld MiB file: ours %s, md5sum %s (%s)\n",
              static_cast<long long>(g_size >> 20), ours->c_str(), theirs.c_str(),
              *ours == theirs ? "agree" : "DIFFER");
  if (*ours != theirs) return 1;

  // Each side runs five times one pass over the file; the ratios use the medians.
  bench::RegisterCachedAndEvicted({{"BM_Ours", BM_Ours}, {"BM_Md5sum", BM_Md5sum}});
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);

  PrintRatio(reporter, "BM_Ours/cached", "BM_Md5sum/cached", "file in the page cache");
  PrintRatio(reporter, "BM_Ours/evicted", "BM_Md5sum/evicted", "file evicted before each run");
  const double cached_gap = LongestEventGapMs(g_file, g_size);
  const bool evicted = bench::EvictFromCache(g_file);
  const double evicted_gap = LongestEventGapMs(g_file, g_size);
  std::printf(
      "longest time without event handling while hashing: %.1f ms in the page cache, %.1f ms "
      "%s\n",
      cached_gap, evicted_gap, evicted ? "evicted" : "(eviction refused)");
  std::fflush(stdout);
  ReportFlatMemory(folder);
  return 0;
}
