// The whole hashing path against coreutils' md5sum in the same run: HashFileWithProgress on the
// real window (offscreen) over a 1 GiB file held in the page cache, and md5sum over the same
// file. Prints the usual Google Benchmark table, then "ratio ours/md5sum", the ratio of the
// median throughputs (above 1.00 means ours is faster). Last, it hashes an 8 GiB sparse file
// and prints the resident size before and after and the peak above the start, to show that
// memory stays flat whatever the file's size.
//
// Environment: SUMVERA_BENCH_DIR, the folder for the two files (default: the temporary folder).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// Runs md5sum on `path`; its output goes to `output` (a file name) and its status is returned.
int RunMd5sum(const std::string& path, const char* output) {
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
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_HashFileWithProgress(benchmark::State& state) {
  for (auto _ : state) {
    if (!HashOnTheWindow(g_file, kFileSize)) state.SkipWithError("hashing failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_Md5sum(benchmark::State& state) {
  for (auto _ : state) {
    if (RunMd5sum(g_file, "/dev/null") != 0) state.SkipWithError("md5sum failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

// Prints the table as usual and keeps each benchmark's median bytes per second.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) throughput_[run.run_name.function_name] = it->second.value;
    }
  }

  double Throughput(const std::string& name) const {
    const auto it = throughput_.find(name);
    return it == throughput_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> throughput_;
};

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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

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
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);

  const double our_speed = reporter.Throughput("BM_HashFileWithProgress");
  const double md5sum_speed = reporter.Throughput("BM_Md5sum");
  if (our_speed > 0.0 && md5sum_speed > 0.0) {
    std::printf(
        "ratio ours/md5sum (1 GiB file in the page cache): %.2f  (ours %.1f MiB/s, "
        "md5sum %.1f MiB/s)\n",
        our_speed / md5sum_speed, our_speed / kMiB, md5sum_speed / kMiB);
  } else {
    std::printf("ratio ours/md5sum (1 GiB file in the page cache): not measured\n");
  }
  std::fflush(stdout);
  ReportFlatMemory(folder);
  return 0;
}
