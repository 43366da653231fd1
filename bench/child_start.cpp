// What starting the verifier costs the program: platform::StartChildProcess with a program that
// ends at once (/bin/true), from the call until it has been reaped, against posix_spawn of the same
// program with the same three pipes and a waitpid, the least that a start can cost. The program's
// start runs code of its own in the child before the exec (the child asks for its parent-death
// signal there), in this process's memory as posix_spawn's child does: a fork would copy the page
// tables of all the memory in use, so each pair runs in a process that holds 0 and 1 GiB of it.
// Repetitions interleaved; the medians' ratio printed.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "FileBench.h"
#include "MedianReporter.h"
#include "platform/ChildProcess.h"

extern char** environ;

namespace {

constexpr const char* kProgram = "/bin/true";

// Memory in use: every page written once, so that a fork has its tables to copy.
std::vector<unsigned char> g_ballast;

void HoldMemory(std::size_t mib) {
  if (g_ballast.size() == mib << 20) return;
  g_ballast = std::vector<unsigned char>(mib << 20);  // a smaller one gives the memory back
  for (std::size_t at = 0; at < g_ballast.size(); at += 4096) g_ballast[at] = 1;
}

template <typename Work>
void Measure(benchmark::State& state, Work work) {
  HoldMemory(static_cast<std::size_t>(state.range(0)));
  double total_ms = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) state.SkipWithError("the program did not run");
    total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ms"] = benchmark::Counter(total_ms, benchmark::Counter::kAvgIterations);
}

bool StartAndReap() {
  platform::ChildProcessSpec spec;
  spec.program = kProgram;
  spec.status_option = "--status-fd";  // /bin/true takes no notice of its arguments
  const auto child = platform::StartChildProcess(spec);
  if (!child) return false;
  child->CloseInput();
  return child->Wait(std::chrono::seconds(10));
}

bool SpawnAndReap() {
  int input[2], output[2], status[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return false;
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, status[1], 3);
  std::string name = kProgram;
  std::string option = "--status-fd";
  std::string number = "3";
  char* argv[] = {name.data(), option.data(), number.data(), nullptr};
  pid_t child = 0;
  const bool started = ::posix_spawn(&child, kProgram, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  for (const int fd : {input[0], input[1], output[1], status[1]}) ::close(fd);
  char buffer[256];
  while (::read(output[0], buffer, sizeof buffer) > 0) {
  }
  while (::read(status[0], buffer, sizeof buffer) > 0) {
  }
  ::close(output[0]);
  ::close(status[0]);
  return started && ::waitpid(child, nullptr, 0) == child;
}

void BM_StartChildProcess(benchmark::State& state) {
  Measure(state, StartAndReap);
}

void BM_PosixSpawn(benchmark::State& state) {
  Measure(state, SpawnAndReap);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::InitializeInterleaved(argc, argv)) return 1;
  using Function = void (*)(benchmark::State&);
  const std::pair<const char*, Function> sides[] = {{"BM_StartChildProcess", BM_StartChildProcess},
                                                    {"BM_PosixSpawn", BM_PosixSpawn}};
  for (const auto& [name, function] : sides) {
    benchmark::RegisterBenchmark(name, function)
        ->Arg(0)
        ->Arg(1024)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(50)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nmedian time from the start of a program to its reaping (ms):\n");
  for (const char* held : {"0", "1024"}) {
    const double ours = reporter.Median("BM_StartChildProcess", "ms", held);
    const double reference = reporter.Median("BM_PosixSpawn", "ms", held);
    if (ours > 0.0 && reference > 0.0) {
      std::printf("  holding %4s MiB: StartChildProcess %.3f ms, posix_spawn %.3f ms, ratio %.2f\n",
                  held, ours, reference, ours / reference);
    } else {
      std::printf("  holding %4s MiB: not measured\n", held);
    }
  }
  return 0;
}
