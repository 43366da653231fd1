// What it costs to take the analysis's looks at the medium away from the window's thread: the
// analysis of a small local file on the real window (Qt's offscreen platform), with its steps run
// away from the window (as the program does) and called directly on the window's thread, the two
// sides interleaved in random order. Each analysis takes every look there is: the file's
// existence and long name, the companion search (none is found) and the list search of its
// folder, the developer marker, the version reader and the size and time. Measured twice: up to
// the hashing (the size is looked up and then withheld, so that the analysis ends there), where
// the steps are all that differs and the extra time per analysis must stay below 2 ms; and whole,
// with the hashing's own reader process, whose start and end on a busy machine vary by more than
// the steps cost. Prints the Google Benchmark table, the median time per analysis of each side,
// their ratio and the extra time per analysis; then the same for a single step that does nothing.
//
// Environment: SUMVERA_BENCH_DIR, the folder for the files (default: the temporary folder).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "FileBench.h"
#include "MedianReporter.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "platform/FileSystem.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAnalysesPerRun = 20;
constexpr int kStepsPerRun = 200;
constexpr double kLimitMs = 2.0;

std::string g_file;

// The size and time of the file looked up as always, and then withheld: the analysis reports the
// size as unknown and ends without hashing.
std::optional<platform::FileStatus> StatWithheld(const std::string& path) {
  static_cast<void>(platform::StatFile(path));
  return std::nullopt;
}

void Record(benchmark::State& state, double total_ms, int per_iteration) {
  state.counters["ms"] =
      benchmark::Counter(total_ms / (static_cast<double>(state.iterations()) * per_iteration));
}

// kAnalysesPerRun analyses of the file, with the steps where `away` says, with or without the
// hashing.
void Analyses(benchmark::State& state, bool away, bool hashing) {
  Form1->StepsAwayFromWindow = away;
  if (!hashing) Form1->StatFileEntry = StatWithheld;
  double total_ms = 0;
  for (auto _ : state) {
    CurrentDigest.clear();
    const auto start = Clock::now();
    for (int i = 0; i < kAnalysesPerRun; ++i) Form1->AnalyzeFile(g_file);
    total_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (CurrentDigest.empty() == hashing) state.SkipWithError("the analysis went another way");
  }
  Form1->StepsAwayFromWindow = true;
  Form1->StatFileEntry = platform::StatFile;
  Record(state, total_ms, kAnalysesPerRun);
}

void BM_Analysis(benchmark::State& state, bool away) {
  Analyses(state, away, true);
}

void BM_AnalysisToTheHashing(benchmark::State& state, bool away) {
  Analyses(state, away, false);
}

// kStepsPerRun steps that do nothing, to show what one step costs on its own.
void BM_EmptyStep(benchmark::State& state, bool away) {
  Form1->StepsAwayFromWindow = away;
  double total_ms = 0;
  int sum = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kStepsPerRun; ++i)
      sum += Form1->AwayFromWindow([i] { return i; }).value_or(0);
    total_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  benchmark::DoNotOptimize(sum);
  Form1->StepsAwayFromWindow = true;
  Record(state, total_ms, kStepsPerRun);
}

void Register(const char* name, void (*function)(benchmark::State&, bool), bool away) {
  benchmark::RegisterBenchmark(name, function, away)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(15)
      ->ReportAggregatesOnly(true);
}

// The medians of both sides, their ratio and the difference per analysis (or step).
bool PrintSides(const MedianReporter& reporter, const char* away, const char* here,
                const char* what, double limit_ms) {
  const double away_ms = reporter.Median(away, "ms");
  const double here_ms = reporter.Median(here, "ms");
  if (away_ms <= 0 || here_ms <= 0) {
    std::printf("%s: not measured\n", what);
    return false;
  }
  const double extra_ms = away_ms - here_ms;
  std::printf(
      "%s: median %.3f ms with the steps away from the window, %.3f ms on the window's thread; "
      "ratio %.3f, extra %.1f us%s\n",
      what, away_ms, here_ms, away_ms / here_ms, extra_ms * 1000.0,
      limit_ms > 0 ? (extra_ms < limit_ms ? " (below the 2 ms limit)" : " (ABOVE the 2 ms limit)")
                   : "");
  return limit_ms <= 0 || extra_ms < limit_ms;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication application(argc, argv);
  if (!bench::InitializeInterleaved(argc, argv)) return 1;

  const bench::ScratchFolder folder;
  g_file = folder.File("small.bin");
  bench::WriteRandomFile(g_file, 64 * 1024);
  TForm1 form;
  form.Tag = 1;  // no command-line analysis
  form.Show();
  // A first analysis of each kind, so that both sides start warm.
  for (const bool away : {true, false}) {
    form.StepsAwayFromWindow = away;
    form.AnalyzeFile(g_file);
  }
  form.StepsAwayFromWindow = true;
  if (CurrentDigest.empty()) {
    std::fprintf(stderr, "warm-up failed: the analysis did not hash the file\n");
    return 1;
  }

  Register("BM_AnalysisToTheHashing/away", BM_AnalysisToTheHashing, true);
  Register("BM_AnalysisToTheHashing/here", BM_AnalysisToTheHashing, false);
  Register("BM_Analysis/away", BM_Analysis, true);
  Register("BM_Analysis/here", BM_Analysis, false);
  Register("BM_EmptyStep/away", BM_EmptyStep, true);
  Register("BM_EmptyStep/here", BM_EmptyStep, false);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);

  const bool within =
      PrintSides(reporter, "BM_AnalysisToTheHashing/away", "BM_AnalysisToTheHashing/here",
                 "one analysis of a 64 KiB local file up to the hashing", kLimitMs);
  PrintSides(reporter, "BM_Analysis/away", "BM_Analysis/here",
             "one whole analysis of a 64 KiB local file", 0);
  PrintSides(reporter, "BM_EmptyStep/away", "BM_EmptyStep/here", "one empty step", 0);
  std::fflush(stdout);
  return within ? 0 : 1;
}
