// The choice of MD5 compression kernel: which kernels this processor can run, which one is
// faster here, and the pointer through which MD5Update compresses.
#include "digest/Md5Kernel.h"

#include "text/AsciiCase.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#if SUMVERA_MD5_AVX512_KERNEL
#include <cpuid.h>
#endif

namespace md5_kernel {

namespace {

constexpr std::uint32_t kOsxsave = 1u << 27;   // CPUID.1:ECX
constexpr std::uint32_t kAvx512F = 1u << 16;   // CPUID.7.0:EBX
constexpr std::uint32_t kAvx512Vl = 1u << 31;  // CPUID.7.0:EBX
// XCR0: SSE (1), AVX (2), opmask (5), ZMM0-15 upper halves (6), ZMM16-31 (7).
constexpr std::uint64_t kAvx512State = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);

// How MeasureKernels times: a warm-up run of each kernel, then this many runs of each,
// alternating, over this much data. 16 KiB stays in the first-level cache, takes some tens of
// microseconds per run, and the whole timing well under a millisecond; the best of five runs
// is what the kernel does when nothing interrupts it.
constexpr std::size_t kTimedBytes = 16 * 1024;
constexpr int kTimedRuns = 5;

// Seconds that one run of `compress` over `data` takes.
double TimeOneRun(CompressFunction compress, const std::vector<unsigned char>& data) {
  std::array<std::uint32_t, 4> state = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  const auto start = std::chrono::steady_clock::now();
  compress(state, data.data(), data.size() / 64);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

// The kernel MD5Update compresses with. It starts as FirstCompress, which makes the choice,
// puts the chosen kernel here and compresses with it; from then on calls go straight to the
// kernel. Relaxed order is enough: every value ever stored is a valid function, and the choice
// itself is published by Selected()'s own initialisation.
void FirstCompress(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                   std::size_t blocks);
std::atomic<CompressFunction> g_active{&FirstCompress};

CompressFunction Resolve() {
  CompressFunction current = g_active.load(std::memory_order_relaxed);
  if (current != &FirstCompress) return current;
  // Whatever a racing call to Use() stored first stays; otherwise the chosen kernel goes in.
  g_active.compare_exchange_strong(current, Function(Selected().kernel), std::memory_order_relaxed);
  return g_active.load(std::memory_order_relaxed);
}

void FirstCompress(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                   std::size_t blocks) {
  Resolve()(state, input, blocks);
}

}  // namespace

const char* Name(Kernel kernel) {
  return kernel == Kernel::kAvx512 ? "avx512" : "scalar";
}

bool Avx512Usable(const CpuState& cpu) {
  if (cpu.maxLeaf < 7) return false;
  if ((cpu.leaf1Ecx & kOsxsave) == 0) return false;
  if ((cpu.leaf7Ebx & (kAvx512F | kAvx512Vl)) != (kAvx512F | kAvx512Vl)) return false;
  return (cpu.xcr0 & kAvx512State) == kAvx512State;
}

std::optional<CpuState> ReadCpuState() {
#if SUMVERA_MD5_AVX512_KERNEL
  CpuState cpu;
  cpu.maxLeaf = __get_cpuid_max(0, nullptr);
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (cpu.maxLeaf >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    cpu.leaf1Ecx = ecx;
  }
  if (cpu.maxLeaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    cpu.leaf7Ebx = ebx;
  }
  // XGETBV is an invalid instruction unless the OS has set CR4.OSXSAVE, which CPUID reports.
  if ((cpu.leaf1Ecx & kOsxsave) != 0) {
    std::uint32_t low = 0, high = 0;
    __asm__ __volatile__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    cpu.xcr0 = (static_cast<std::uint64_t>(high) << 32) | low;
  }
  return cpu;
#else
  return std::nullopt;
#endif
}

bool Supported(Kernel kernel) {
  if (kernel == Kernel::kScalar) return true;
  static const bool avx512 = [] {
    const std::optional<CpuState> cpu = ReadCpuState();
    return cpu && Avx512Usable(*cpu);
  }();
  return avx512;
}

CompressFunction Function(Kernel kernel) {
  if (!Supported(kernel)) return nullptr;
#if SUMVERA_MD5_AVX512_KERNEL
  if (kernel == Kernel::kAvx512) return &CompressAvx512;
#endif
  return &CompressScalar;
}

Request ParseRequest(const char* value) {
  if (value == nullptr || *value == '\0') return Request::kAutomatic;
  const std::string lower = text::LowerAscii(value);
  if (lower == "auto") return Request::kAutomatic;
  if (lower == "scalar") return Request::kScalar;
  if (lower == "avx512") return Request::kAvx512;
  return Request::kUnrecognised;
}

bool Avx512ClearlyFaster(const Timing& timing) {
  return timing.avx512Seconds > 0 && timing.scalarSeconds > 0 &&
         timing.avx512Seconds < timing.scalarSeconds * (1.0 - kRequiredGain);
}

Selection Decide(Request request, bool avx512Usable, const std::function<Timing()>& measure) {
  Selection selection;
  selection.request = request;
  if (request == Request::kScalar) {
    selection.reason = Reason::kForcedScalar;
  } else if (!avx512Usable) {
    selection.reason = Reason::kAvx512Unavailable;
  } else if (request == Request::kAvx512) {
    selection.kernel = Kernel::kAvx512;
    selection.reason = Reason::kAvx512Requested;
  } else {
    selection.timing = measure();
    const bool faster = Avx512ClearlyFaster(*selection.timing);
    selection.kernel = faster ? Kernel::kAvx512 : Kernel::kScalar;
    selection.reason = faster ? Reason::kMeasuredFaster : Reason::kMeasuredNotFaster;
  }
  return selection;
}

Timing MeasureKernels() {
  std::vector<unsigned char> data(kTimedBytes);
  std::uint32_t x = 0x2545f491u;
  for (auto& byte : data) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(x >> 24);
  }
  const CompressFunction scalar = &CompressScalar;
#if SUMVERA_MD5_AVX512_KERNEL
  const CompressFunction avx512 = &CompressAvx512;
#else
  const CompressFunction avx512 = &CompressScalar;
#endif
  // The warm-up runs bring the code, the data and (on some processors) the vector unit up to
  // speed; they are not counted.
  TimeOneRun(scalar, data);
  TimeOneRun(avx512, data);
  Timing best;
  for (int run = 0; run < kTimedRuns; ++run) {
    const double s = TimeOneRun(scalar, data);
    const double v = TimeOneRun(avx512, data);
    best.scalarSeconds = run == 0 ? s : std::min(best.scalarSeconds, s);
    best.avx512Seconds = run == 0 ? v : std::min(best.avx512Seconds, v);
  }
  return best;
}

const Selection& Selected() {
  // A function-local static is initialised exactly once even when several threads arrive
  // together; the others wait for it.
  static const Selection selection = [] {
    const auto start = std::chrono::steady_clock::now();
    Selection chosen = Decide(ParseRequest(std::getenv("SUMVERA_MD5_KERNEL")),
                              Supported(Kernel::kAvx512), &MeasureKernels);
    chosen.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return chosen;
  }();
  return selection;
}

std::string Describe(const Selection& selection) {
  char text[256];
  const char* name = Name(selection.kernel);
  const double ms = selection.seconds * 1e3;
  switch (selection.reason) {
    case Reason::kForcedScalar:
      std::snprintf(text, sizeof text, "%s: forced by SUMVERA_MD5_KERNEL=scalar", name);
      break;
    case Reason::kAvx512Unavailable:
      std::snprintf(
          text, sizeof text, "%s: this processor or OS cannot run the AVX-512 kernel%s", name,
          selection.request == Request::kAvx512 ? " (SUMVERA_MD5_KERNEL=avx512 refused)" : "");
      break;
    case Reason::kAvx512Requested:
      std::snprintf(text, sizeof text, "%s: requested by SUMVERA_MD5_KERNEL=avx512", name);
      break;
    case Reason::kMeasuredFaster:
    case Reason::kMeasuredNotFaster: {
      const Timing timing = selection.timing.value_or(Timing{});
      const double ratio =
          timing.scalarSeconds > 0 ? timing.avx512Seconds / timing.scalarSeconds : 0.0;
      std::snprintf(text, sizeof text,
                    "%s: timed on %zu KiB, best of %d runs: avx512 %.1f us, scalar %.1f us, time "
                    "ratio avx512/scalar %.3f (avx512 taken below %.3f); chosen in %.3f ms",
                    name, kTimedBytes / 1024, kTimedRuns, timing.avx512Seconds * 1e6,
                    timing.scalarSeconds * 1e6, ratio, 1.0 - kRequiredGain, ms);
      break;
    }
  }
  std::string line = text;
  if (selection.request == Request::kUnrecognised) {
    line += " (SUMVERA_MD5_KERNEL not recognised; automatic)";
  }
  return line;
}

void CompressBlocks(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                    std::size_t blocks) {
  g_active.load(std::memory_order_relaxed)(state, input, blocks);
}

Kernel Active() {
  return Resolve() == &CompressScalar ? Kernel::kScalar : Kernel::kAvx512;
}

bool Use(Kernel kernel) {
  const CompressFunction function = Function(kernel);
  if (function == nullptr) return false;
  g_active.store(function, std::memory_order_relaxed);
  return true;
}

void UseSelected() {
  g_active.store(Function(Selected().kernel), std::memory_order_relaxed);
}

}  // namespace md5_kernel
