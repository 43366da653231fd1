// Throughput of the MD5 engine's MD5Update against OpenSSL's MD5 in the same run, on buffers
// the size of one read from a file (16 KiB) and of a large one (1 MiB). The program prints the
// usual Google Benchmark table and then one "ratio ours/OpenSSL" line per buffer size, taken
// from the median bytes per second of each side (above 1.00 means ours is faster).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MedianReporter.h"
#include "digest/Md5.h"

namespace {

constexpr std::int64_t kSizes[] = {16 * 1024, 1024 * 1024};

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
// compared is the block compression and its loop, not set-up or finishing.
void BM_Md5Ours(benchmark::State& state) {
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

// Each side runs five short repetitions and the ratio uses the medians, so one slow repetition
// (another process waking up on a shared machine) does not decide it. The two sides of a
// buffer size run back to back, so they see the same machine state.
void Register() {
  for (std::int64_t size : kSizes) {
    for (auto [name, function] :
         {std::pair{"BM_Md5Ours", &BM_Md5Ours}, std::pair{"BM_Md5OpenSsl", &BM_Md5OpenSsl}}) {
      benchmark::RegisterBenchmark(name, function)
          ->Arg(size)
          ->MinTime(0.1)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);

  for (std::int64_t size : kSizes) {
    const std::string args = std::to_string(size);
    const double ours = reporter.Median("BM_Md5Ours", "bytes_per_second", args);
    const double openssl = reporter.Median("BM_Md5OpenSsl", "bytes_per_second", args);
    const std::string label = size >= 1024 * 1024 ? std::to_string(size / (1024 * 1024)) + " MiB"
                                                  : std::to_string(size / 1024) + " KiB";
    if (ours <= 0.0 || openssl <= 0.0) {
      std::printf("ratio ours/OpenSSL (%s): not measured\n", label.c_str());
      continue;
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    std::printf("ratio ours/OpenSSL (%s): %.2f  (ours %.1f MiB/s, OpenSSL %.1f MiB/s)\n",
                label.c_str(), ours / openssl, ours / kMiB, openssl / kMiB);
  }
  return 0;
}
