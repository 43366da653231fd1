// The whole program as a user starts it, against coreutils' md5sum in the same run: `sumvera FILE`
// (Qt's offscreen platform) over a 2 GiB file, timed from the moment the process is started until
// the file is closed after its last read, with the file held in the page cache and evicted from
// it before every run. md5sum is timed from its start to its end. Prints the Google Benchmark
// table, then the ratios of the median wall-clock times (above 1.00 means ours is faster).
//
// The end of our hashing is seen from outside through inotify: the program opens the file a fixed
// number of times per analysis (the version reader, then the hashing), and the hashing's close
// comes last. A first run counts the closes; the timed runs wait for that many. The first open
// of the file marks the moment the analysis began, after the window was shown and activated: the
// start-up time printed at the end is from process start to that moment.
//
// Environment: SUMVERA_BENCH_DIR, the folder for the file (default: the temporary folder);
// SUMVERA_BENCH_MIB, the size of the file in MiB (default 2048).

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "FileBench.h"
#include "MedianReporter.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string g_file;
std::int64_t g_size = 0;
int g_closes_per_run = 0;
std::vector<double> g_startup_ms;
std::vector<double> g_analysis_ms;

// Watches the file for opens and closes after reading.
class FileWatch {
 public:
  explicit FileWatch(const std::string& path) : fd_(::inotify_init1(IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0)
      throw std::runtime_error("inotify is not available");
  }
  ~FileWatch() { ::close(fd_); }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  struct Events {
    int opens = 0;
    int closes = 0;
  };
  // Adds the events that arrive within `patience` to `events`; false when none came.
  bool Collect(Events& events, std::chrono::milliseconds patience, Clock::time_point* first_open) {
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(patience.count())) <= 0) return false;
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_OPEN) != 0) {
        if (events.opens++ == 0 && first_open != nullptr) *first_open = Clock::now();
      }
      if ((event->mask & IN_CLOSE_NOWRITE) != 0) ++events.closes;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return true;
  }

 private:
  int fd_;
};

void Stop(pid_t program) {
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
}

// Runs the program once on `path` and counts the closes of the file until it has been quiet for
// 3 s. How often the program opens a file does not depend on its size, so a small file serves.
int CountClosesOfOneRun(const std::string& path) {
  FileWatch watch(path);
  const pid_t program = bench::Spawn({SUMVERA_PROGRAM, path});
  FileWatch::Events events;
  while (watch.Collect(events, std::chrono::seconds(3), nullptr)) {
  }
  Stop(program);
  return events.closes;
}

void Evict(benchmark::State& state) {
  state.PauseTiming();
  if (!bench::EvictFromCache(g_file)) state.SkipWithError("the page cache cannot be emptied");
  state.ResumeTiming();
}

void BM_Sumvera(benchmark::State& state, bool evicted) {
  for (auto _ : state) {
    if (evicted) Evict(state);
    state.PauseTiming();
    FileWatch watch(g_file);
    state.ResumeTiming();
    const auto start = Clock::now();
    const pid_t program = bench::Spawn({SUMVERA_PROGRAM, g_file});
    FileWatch::Events events;
    Clock::time_point first_open{};
    while (events.closes < g_closes_per_run) {
      if (!watch.Collect(events, std::chrono::seconds(60), &first_open)) {
        state.SkipWithError("the program did not finish the file within a minute");
        break;
      }
    }
    const auto end = Clock::now();
    state.PauseTiming();
    Stop(program);
    g_startup_ms.push_back(std::chrono::duration<double, std::milli>(first_open - start).count());
    if (!evicted) {
      g_analysis_ms.push_back(std::chrono::duration<double, std::milli>(end - first_open).count());
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * g_size);
}

void BM_Md5sum(benchmark::State& state, bool evicted) {
  for (auto _ : state) {
    if (evicted) Evict(state);
    if (bench::RunMd5sum(g_file, "/dev/null") != 0) state.SkipWithError("md5sum failed");
  }
  state.SetBytesProcessed(state.iterations() * g_size);
}

void PrintRatio(const MedianReporter& reporter, const std::string& what) {
  const double ours = reporter.Median("BM_Sumvera/" + what, "bytes_per_second");
  const double theirs = reporter.Median("BM_Md5sum/" + what, "bytes_per_second");
  if (ours <= 0.0 || theirs <= 0.0) {
    std::printf("ratio sumvera/md5sum, whole program, %s: not measured\n", what.c_str());
    return;
  }
  std::printf(
      "ratio sumvera/md5sum, whole program from process start, %s: %.2f  (sumvera %.1f MiB/s "
      "= %.3f s, md5sum %.1f MiB/s = %.3f s)\n",
      what.c_str(), ours / theirs, ours / bench::kMiB, static_cast<double>(g_size) / ours,
      theirs / bench::kMiB, static_cast<double>(g_size) / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeInterleaved(argc, argv)) return 1;

  // Headless, and in a folder of its own: the program's developer marker must not be found.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const char* mib = std::getenv("SUMVERA_BENCH_MIB");
  g_size = (mib != nullptr ? std::atoll(mib) : 2048) << 20;
  const bench::ScratchFolder folder;
  std::filesystem::current_path(folder.path());
  g_file = folder.File("random.bin");
  bench::WriteRandomFile(g_file, g_size);

  // Warm-up: the file into the page cache, the program's libraries and fonts too.
  if (bench::Md5sumDigest(g_file, folder.File("md5sum.txt")).empty()) {
    std::fprintf(stderr, "md5sum failed\n");
    return 1;
  }
  const std::string small = folder.File("small.bin");
  bench::WriteRandomFile(small, std::int64_t{16} << 20);
  g_closes_per_run = CountClosesOfOneRun(small);
  std::printf("%s closes the file %d times per analysis; the last one ends the hashing\n",
              SUMVERA_PROGRAM, g_closes_per_run);
  if (g_closes_per_run == 0) return 1;

  bench::RegisterCachedAndEvicted({{"BM_Sumvera", BM_Sumvera}, {"BM_Md5sum", BM_Md5sum}});
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);

  PrintRatio(reporter, "cached");
  PrintRatio(reporter, "evicted");
  if (!g_analysis_ms.empty()) {
    std::sort(g_analysis_ms.begin(), g_analysis_ms.end());
    std::printf(
        "of which the analysis, from its first open of the file to the hashing's close (cached): "
        "median %.1f ms\n",
        g_analysis_ms[g_analysis_ms.size() / 2]);
  }
  if (!g_startup_ms.empty()) {
    std::sort(g_startup_ms.begin(), g_startup_ms.end());
    std::printf(
        "start-up, process start to the analysis beginning (window shown and activated): median "
        "%.1f ms, fastest %.1f ms, slowest %.1f ms over %zu starts\n",
        g_startup_ms[g_startup_ms.size() / 2], g_startup_ms.front(), g_startup_ms.back(),
        g_startup_ms.size());
  }
  return 0;
}
