#pragma once
// What the benchmarks over real files share: their start with the sides interleaved, a scratch
// folder, a file of random bytes, md5sum (or another coreutils checksum tool) run as the
// reference, the page cache emptied of a file, and the CPU time a side used.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

inline constexpr double kMiB = 1024.0 * 1024.0;

// Initialises Google Benchmark with the repetitions of all sides run in random interleaved order
// (unless the command line says otherwise), so that every side sees the same machine. Works on a
// copy of the arguments: the application object keeps its own view of argc and argv. False when the
// command line holds something unknown.
inline bool InitializeInterleaved(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}

// Registers every side twice, as "<name>/cached" and "<name>/evicted", each for five single passes
// timed by the wall clock (the reference's work happens in a child process). The function gets
// whether the file is to be evicted from the page cache before each pass.
using FileSide = void (*)(benchmark::State&, bool evicted);
inline void RegisterCachedAndEvicted(const std::vector<std::pair<std::string, FileSide>>& sides) {
  for (const bool evicted : {false, true}) {
    for (const auto& [name, function] : sides) {
      benchmark::RegisterBenchmark((name + (evicted ? "/evicted" : "/cached")).c_str(), function,
                                   evicted)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
}

// A folder of our own for the files of a benchmark, removed with them at the end. It lies in
// SUMVERA_BENCH_DIR when that is set, else in the temporary folder.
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

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The size of the benchmarks' file: SUMVERA_BENCH_MIB mebibytes, 2 GiB when it is not set.
inline std::int64_t FileSizeFromEnvironment() {
  const char* mib = std::getenv("SUMVERA_BENCH_MIB");
  return std::int64_t{mib != nullptr && *mib != '\0' ? std::atoll(mib) : 2048} << 20;
}

// `size` bytes of a fast pseudo-random sequence, so that nothing compresses or repeats.
inline void WriteRandomFile(const std::string& path, std::int64_t size) {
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

// Drops the file's pages from the page cache (after writing out any that are dirty), so that the
// next reader waits for the disk. Needs no privileges. False when the system refused.
inline bool EvictFromCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return done;
}

inline double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// User and system CPU seconds of this process and of its children that have been waited for.
struct CpuTime {
  double user = 0.0;
  double system = 0.0;

  static CpuTime Now() {
    rusage self{};
    rusage children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    return {Seconds(self.ru_utime) + Seconds(children.ru_utime),
            Seconds(self.ru_stime) + Seconds(children.ru_stime)};
  }
  CpuTime operator-(const CpuTime& other) const {
    return {user - other.user, system - other.system};
  }
};

// Starts `argv[0]` (looked up on the PATH) with its output going to the file `output`, in the
// environment `environment` (by default this process's).
inline pid_t Spawn(std::vector<std::string> argv, const char* output = "/dev/null",
                   char** environment = environ) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t child = 0;
  const int spawned =
      posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? child : -1;
}

// Runs the checksum tool `tool` (md5sum, sha256sum, ...) on `path`, its output into the file
// `output`. Returns its exit status (-1 when it could not run) and, in `cpu`, the CPU time it
// used.
inline int RunChecksumTool(const char* tool, const std::string& path, const char* output,
                           CpuTime* cpu = nullptr) {
  const pid_t child = Spawn({tool, path}, output);
  if (child < 0) return -1;
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) return -1;
  if (cpu != nullptr) *cpu = {Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs md5sum on `path`, as RunChecksumTool does.
inline int RunMd5sum(const std::string& path, const char* output, CpuTime* cpu = nullptr) {
  return RunChecksumTool("md5sum", path, output, cpu);
}

// The digest that the checksum tool `tool` gives for `path`, or empty.
inline std::string ToolDigest(const char* tool, const std::string& path,
                              const std::string& scratch_file) {
  if (RunChecksumTool(tool, path, scratch_file.c_str()) != 0) return {};
  std::ifstream result(scratch_file);
  std::string digest;
  result >> digest;
  return digest;
}

// The digest that md5sum gives for `path`, or empty.
inline std::string Md5sumDigest(const std::string& path, const std::string& scratch_file) {
  return ToolDigest("md5sum", path, scratch_file);
}

}  // namespace bench
