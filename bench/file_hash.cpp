// The whole hashing path against coreutils' md5sum in the same run: HashFileWithProgress on the
// real window (offscreen) over a 1 GiB file held in the page cache, and md5sum over the same
// file. Prints the usual Google Benchmark table, then "ratio ours/md5sum", the ratio of the
// median wall-clock throughputs (above 1.00 means ours is faster), and the same ratio by the CPU
// time each side used, which a busy machine disturbs less. The repetitions of the two sides run
// in random interleaved order, so both see the same machine. Last, it hashes an 8 GiB sparse
// file and prints the resident size before and after and the peak above the start, to show that
// memory stays flat whatever the file's size.
//
// Environment: SUMVERA_BENCH_DIR, the folder for the two files (default: the temporary folder).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "MedianReporter.h"
#include "app/Unit1.h"

extern char** environ;

namespace {

constexpr std::int64_t kFileSize = std::int64_t{1} << 30;
constexpr std::int64_t kSparseSize = std::int64_t{8} << 30;
constexpr double kMiB = 1024.0 * 1024.0;

std::string g_file;  // the 1 GiB file both sides hash

// A folder of our own for the bench's files, removed with them at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("SUMVERA_BENCH_DIR");
    std::string pattern =
        (base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
        "sumvera-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteRandomFile(const std::string& path, std::int64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  std::uint64_t x = 0x9e3779b97f4a7c15u;
  for (std::int64_t written = 0; written < size;
       written += static_cast<std::int64_t>(block.size())) {
    for (char& byte : block) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      byte = static_cast<char>(x);
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

// What the analysis does around the call: the size, the bar at 0, Cancel enabled.
std::optional<std::string> HashOnTheWindow(const std::string& path, std::int64_t size) {
  CurrentFileSize = size;
  Form1->ProgressBar1.setValue(0);
  Form1->Button5.setEnabled(true);
  std::string digest;
  const bool done = Form1->HashFileWithProgress(path, digest);
  Form1->Button5.setEnabled(false);
  if (!done) return std::nullopt;
  return digest;
}

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// Runs md5sum on `path`; its output goes to `output` (a file name) and its status is returned.
// `cpu_seconds`, when given, receives the user and system time md5sum used.
int RunMd5sum(const std::string& path, const char* output, double* cpu_seconds = nullptr) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::string program = "md5sum";
  std::string argument = path;
  std::array<char*, 3> argv = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "md5sum", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return -1;
  if (cpu_seconds != nullptr) *cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_HashFileWithProgress(benchmark::State& state) {
  double cpu_seconds = 0.0;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    if (!HashOnTheWindow(g_file, kFileSize)) state.SkipWithError("hashing failed");
    cpu_seconds += ProcessCpuSeconds() - start;
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
  state.counters["cpu_s"] = benchmark::Counter(cpu_seconds, benchmark::Counter::kAvgIterations);
}

void BM_Md5sum(benchmark::State& state) {
  double cpu_seconds = 0.0;
  for (auto _ : state) {
    double used = 0.0;
    if (RunMd5sum(g_file, "/dev/null", &used) != 0) state.SkipWithError("md5sum failed");
    cpu_seconds += used;
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
  state.counters["cpu_s"] = benchmark::Counter(cpu_seconds, benchmark::Counter::kAvgIterations);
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

void ReportFlatMemory(const ScratchFolder& folder) {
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

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  // The two sides' repetitions run interleaved unless the command line says otherwise. The
  // application keeps its own view of argc and argv, so the benchmark gets a copy.
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave.data());
  int argument_count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&argument_count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(argument_count, arguments.data())) return 1;

  const ScratchFolder folder;
  g_file = folder.File("random-1g.bin");
  WriteRandomFile(g_file, kFileSize);
  TForm1 form;

  // The first runs bring the file into the page cache and check that both sides agree.
  const std::string md5sum_output = folder.File("md5sum.txt");
  const auto ours = HashOnTheWindow(g_file, kFileSize);
  if (RunMd5sum(g_file, md5sum_output.c_str()) != 0 || !ours) {
    std::fprintf(stderr, "warm-up failed: md5sum or our hashing did not finish\n");
    return 1;
  }
  std::ifstream md5sum_result(md5sum_output);
  std::string theirs;
  md5sum_result >> theirs;
  std::printf("digest of the 1 GiB file: ours %s, md5sum %s (%s)\n", ours->c_str(), theirs.c_str(),
              *ours == theirs ? "agree" : "DIFFER");
  if (*ours != theirs) return 1;

  // Each side runs five times one pass over the file; the ratio uses the medians. Wall-clock
  // time, since md5sum's work happens in a child process.
  for (auto [name, function] : {std::pair{"BM_HashFileWithProgress", &BM_HashFileWithProgress},
                                std::pair{"BM_Md5sum", &BM_Md5sum}}) {
    benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);

  const double our_speed = reporter.Median("BM_HashFileWithProgress", "bytes_per_second");
  const double md5sum_speed = reporter.Median("BM_Md5sum", "bytes_per_second");
  const double our_cpu = reporter.Median("BM_HashFileWithProgress", "cpu_s");
  const double md5sum_cpu = reporter.Median("BM_Md5sum", "cpu_s");
  if (our_speed > 0.0 && md5sum_speed > 0.0 && our_cpu > 0.0 && md5sum_cpu > 0.0) {
    std::printf(
        "ratio ours/md5sum (1 GiB file in the page cache): %.2f  (ours %.1f MiB/s, "
        "md5sum %.1f MiB/s, wall clock)\n",
        our_speed / md5sum_speed, our_speed / kMiB, md5sum_speed / kMiB);
    std::printf("ratio ours/md5sum by CPU time: %.2f  (ours %.3f s, md5sum %.3f s per GiB)\n",
                md5sum_cpu / our_cpu, our_cpu, md5sum_cpu);
  } else {
    std::printf("ratio ours/md5sum (1 GiB file in the page cache): not measured\n");
  }
  std::fflush(stdout);
  ReportFlatMemory(folder);
  return 0;
}
