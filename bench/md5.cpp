// Throughput of the MD5 engine's MD5Update against OpenSSL's MD5 in the same run, for each
// compression kernel this processor can run (digest/Md5Kernel.h), on buffers the size of one
// read from a file (16 KiB) and of a large one (1 MiB).
//
// The sides run in rounds: each round runs every side once per buffer size, back to back, in an
// order that is reversed every other round, so the sides compared see the same machine state
// and no side always runs first. The program prints the usual Google Benchmark table, then for
// each buffer size and kernel the ratio ours/OpenSSL of the two sides' medians, of every round
// and the median of those (above 1.00 means ours is faster), the speed ratio of the two kernels,
// and which kernel the automatic choice takes on this machine, why, and how long choosing took.
//
// Environment: SUMVERA_BENCH_ROUNDS (default 7).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "digest/Md5.h"
#include "digest/Md5Kernel.h"

namespace {

constexpr std::int64_t kSizes[] = {16 * 1024, 1024 * 1024};

// The targets the engine is held to: against OpenSSL, with the AVX-512 kernel where it is the
// one chosen, and with the scalar kernel.
constexpr double kTargetAvx512 = 1.10;
constexpr double kTargetScalar = 1.03;

std::vector<unsigned char> MakeInput(std::size_t size) {
  std::vector<unsigned char> data(size);
  std::uint32_t x = 0x9e3779b9u;
  for (auto& byte : data) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(x >> 24);
  }
  return data;
}

// Both sides keep one running digest and time only the update over the buffer, so what is
// compared is the block compression and its loop, not set-up or finishing. Ours runs through
// the public MD5Update with the given kernel in use.
void BM_Md5Ours(benchmark::State& state, md5_kernel::Kernel kernel) {
  if (!md5_kernel::Use(kernel)) {
    state.SkipWithError("this kernel cannot run here");
    return;
  }
  const auto data = MakeInput(static_cast<std::size_t>(state.range(0)));
  MD5_CTX context;
  MD5Init(context);
  for (auto _ : state) {
    MD5Update(context, data.data(), static_cast<std::uint32_t>(data.size()));
    benchmark::DoNotOptimize(context.state);
  }
  Md5Digest digest;
  MD5Final(digest, context);
  benchmark::DoNotOptimize(digest);
  state.SetBytesProcessed(state.iterations() * state.range(0));
  md5_kernel::UseSelected();
}

void BM_Md5OpenSsl(benchmark::State& state) {
  const auto data = MakeInput(static_cast<std::size_t>(state.range(0)));
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "MD5", nullptr),
                                                     &EVP_MD_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!md || !context || EVP_DigestInit_ex(context.get(), md.get(), nullptr) != 1) {
    state.SkipWithError("OpenSSL has no MD5");
    return;
  }
  for (auto _ : state) {
    EVP_DigestUpdate(context.get(), data.data(), data.size());
    benchmark::ClobberMemory();
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  benchmark::DoNotOptimize(digest);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// How long the timing behind the automatic choice takes, run again and again.
void BM_KernelChoiceTiming(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(md5_kernel::MeasureKernels());
}

// A run that ended in an error (or was skipped) has no rate to keep. Google Benchmark 1.7 says
// so with a flag, 1.8 and later with a skip state: whichever this version has.
template <typename BenchmarkRun>
bool RunFailed(const BenchmarkRun& run) {
  if constexpr (requires { run.error_occurred; }) {
    return run.error_occurred;
  } else {
    return static_cast<bool>(run.skipped);
  }
}

struct Side {
  std::string name;  // benchmark name
  std::string label;
};

// Prints the usual table and keeps every run's bytes per second by side, buffer size and round.
class RoundsReporter : public benchmark::ConsoleReporter {
 public:
  RoundsReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || RunFailed(run)) continue;
      const auto bytes = run.counters.find("bytes_per_second");
      if (bytes == run.counters.end()) continue;
      // The arguments read "bytes:<size>/round:<round>".
      const std::string& args = run.run_name.args;
      const auto slash = args.find('/');
      if (slash == std::string::npos) continue;
      const auto value = [&](std::size_t from, std::size_t to) {
        const std::string part = args.substr(from, to - from);
        return std::stoll(part.substr(part.find(':') + 1));
      };
      const std::int64_t size = value(0, slash);
      const int round = static_cast<int>(value(slash + 1, args.size()));
      values_[{run.run_name.function_name, size}][round] = bytes->second.value;
    }
  }

  // Bytes per second of `side` at `size`, by round (rounds that did not run are missing).
  std::map<int, double> Rounds(const std::string& side, std::int64_t size) const {
    const auto it = values_.find({side, size});
    return it == values_.end() ? std::map<int, double>{} : it->second;
  }

 private:
  std::map<std::pair<std::string, std::int64_t>, std::map<int, double>> values_;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

std::string SizeLabel(std::int64_t size) {
  return size >= 1024 * 1024 ? std::to_string(size / (1024 * 1024)) + " MiB"
                             : std::to_string(size / 1024) + " KiB";
}

// The ratio `top`/`bottom` of every round both ran, then of the two sides' medians.
void PrintRatio(const char* what, const std::map<int, double>& top,
                const std::map<int, double>& bottom, double target) {
  std::vector<double> topValues, bottomValues;
  std::string perRound;
  int shortRounds = 0;
  for (const auto& [round, value] : top) {
    const auto other = bottom.find(round);
    if (other == bottom.end() || other->second <= 0.0) continue;
    const double ratio = value / other->second;
    char text[16];
    std::snprintf(text, sizeof text, " %.3f", ratio);
    perRound += text;
    if (target > 0.0 && ratio < target) ++shortRounds;
    topValues.push_back(value);
    bottomValues.push_back(other->second);
  }
  if (topValues.empty()) {
    std::printf("  %-26s not measured\n", what);
    return;
  }
  std::vector<double> ratios;
  for (std::size_t i = 0; i < topValues.size(); ++i)
    ratios.push_back(topValues[i] / bottomValues[i]);
  const double ratio = Median(topValues) / Median(bottomValues);
  std::printf("  %-26s %.3f  (rounds:%s; median of rounds %.3f)", what, ratio, perRound.c_str(),
              Median(ratios));
  if (target > 0.0) {
    std::printf("  target %.2f: %s, %d of %zu rounds short", target,
                ratio >= target ? "met" : "NOT met", shortRounds, topValues.size());
  }
  std::printf("\n");
}

int RoundsFromEnvironment() {
  const char* value = std::getenv("SUMVERA_BENCH_ROUNDS");
  const int rounds = value != nullptr ? std::atoi(value) : 0;
  return rounds > 0 ? rounds : 7;
}

}  // namespace

int main(int argc, char** argv) {
  // The choice is made before anything else runs, as the program makes it at its first digest.
  const md5_kernel::Selection& selection = md5_kernel::Selected();
  const bool avx512 = md5_kernel::Supported(md5_kernel::Kernel::kAvx512);

  std::vector<Side> sides = {{"BM_Md5Scalar", "scalar"}};
  if (avx512) sides.push_back({"BM_Md5Avx512", "avx512"});
  sides.push_back({"BM_Md5OpenSsl", "OpenSSL"});

  const int rounds = RoundsFromEnvironment();
  for (int round = 0; round < rounds; ++round) {
    for (std::int64_t size : kSizes) {
      std::vector<Side> order = sides;
      if (round % 2 != 0) std::reverse(order.begin(), order.end());
      for (const Side& side : order) {
        benchmark::internal::Benchmark* b = nullptr;
        if (side.label == "scalar") {
          b = benchmark::RegisterBenchmark(side.name.c_str(), BM_Md5Ours,
                                           md5_kernel::Kernel::kScalar);
        } else if (side.label == "avx512") {
          b = benchmark::RegisterBenchmark(side.name.c_str(), BM_Md5Ours,
                                           md5_kernel::Kernel::kAvx512);
        } else {
          b = benchmark::RegisterBenchmark(side.name.c_str(), BM_Md5OpenSsl);
        }
        b->Args({size, round})->ArgNames({"bytes", "round"})->MinTime(0.1);
      }
    }
  }
  if (avx512) {
    benchmark::RegisterBenchmark("BM_KernelChoiceTiming", BM_KernelChoiceTiming)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RoundsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);

  const md5_kernel::Kernel chosen = selection.kernel;
  std::printf("\nkernel chosen here: %s\n", md5_kernel::Describe(selection).c_str());
  for (std::int64_t size : kSizes) {
    std::printf("%s, ratio of medians over %d rounds (each round's ratio in brackets):\n",
                SizeLabel(size).c_str(), rounds);
    const auto openssl = reporter.Rounds("BM_Md5OpenSsl", size);
    for (const Side& side : sides) {
      if (side.label == "OpenSSL") continue;
      const bool isChosen = side.label == md5_kernel::Name(chosen);
      // The scalar kernel is held to its target everywhere; the AVX-512 kernel where chosen.
      const double target = side.label == "scalar" ? kTargetScalar : isChosen ? kTargetAvx512 : 0.0;
      const std::string what = "ours/OpenSSL, " + side.label + (isChosen ? " (chosen)" : "") + ":";
      PrintRatio(what.c_str(), reporter.Rounds(side.name, size), openssl, target);
    }
    if (avx512) {
      PrintRatio("speed avx512/scalar:", reporter.Rounds("BM_Md5Avx512", size),
                 reporter.Rounds("BM_Md5Scalar", size), 0.0);
    }
    for (const auto& side : sides) {
      std::vector<double> values;
      for (const auto& [round, value] : reporter.Rounds(side.name, size)) values.push_back(value);
      std::printf("  median %-8s %.1f MiB/s\n", side.label.c_str(),
                  Median(values) / (1024.0 * 1024.0));
    }
  }
  return 0;
}
