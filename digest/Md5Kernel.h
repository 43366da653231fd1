// The MD5 compression kernels and the choice between them. This is the engine's inside: the
// program calls MD5Init, MD5Update and MD5Final (digest/Md5.h) and never this header. Tests and
// benchmarks use it to run a given kernel and to ask which one was chosen and why.
//
// Two kernels compress whole 64-byte blocks with the same results:
//   - the scalar kernel (digest/Md5.cpp), plain C++ on any processor;
//   - the AVX-512 kernel (digest/Md5Avx512.cpp), x86 only, which keeps the four chaining words
//     in vector registers so that each round function is one vpternlogd and each rotation one
//     vprold. A digest is one chain of dependent steps; this shortens every step of the chain
//     on processors where those instructions take a single cycle, and lengthens it on
//     processors where they take two.
// The first compression in the process picks one kernel for good: the AVX-512 kernel only where
// the processor has AVX-512F and AVX-512VL, the operating system saves their registers, and a
// short timing of both kernels shows it clearly faster. SUMVERA_MD5_KERNEL=scalar forces the
// scalar kernel; SUMVERA_MD5_KERNEL=avx512 asks for the AVX-512 kernel without timing (it is
// still refused where it cannot run).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Whether this build contains the AVX-512 kernel: x86 with a compiler that can target AVX-512
// for single functions. Elsewhere the scalar kernel is the only one. Defining it as 0 on the
// compiler's command line builds the scalar kernel alone on x86 too.
#ifndef SUMVERA_MD5_AVX512_KERNEL
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define SUMVERA_MD5_AVX512_KERNEL 1
#else
#define SUMVERA_MD5_AVX512_KERNEL 0
#endif
#endif

namespace md5_kernel {

// Compresses `blocks` consecutive 64-byte blocks at `input` into the chaining words `state`.
using CompressFunction = void (*)(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                                  std::size_t blocks);

enum class Kernel { kScalar, kAvx512 };

// "scalar" or "avx512".
const char* Name(Kernel kernel);

void CompressScalar(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                    std::size_t blocks);
#if SUMVERA_MD5_AVX512_KERNEL
// Only to be called where Supported(Kernel::kAvx512) holds: it executes AVX-512 instructions.
void CompressAvx512(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                    std::size_t blocks);
#endif

// --- Whether the AVX-512 kernel can run ---------------------------------------------------

// The processor and operating-system facts the decision rests on, as CPUID and XGETBV report
// them.
struct CpuState {
  std::uint32_t maxLeaf = 0;   // CPUID leaf 0, EAX: the highest basic leaf
  std::uint32_t leaf1Ecx = 0;  // CPUID leaf 1, ECX: bit 27 OSXSAVE (XGETBV may be used)
  std::uint32_t leaf7Ebx = 0;  // CPUID leaf 7 sub-leaf 0, EBX: bit 16 AVX512F, bit 31 AVX512VL
  std::uint64_t xcr0 = 0;      // XGETBV(0): register state the OS saves; 0 when not readable
};

// True when the instructions exist and the OS saves and restores the state they use: XCR0 bits
// 1 (SSE), 2 (AVX), 5 (opmask), 6 and 7 (upper halves of ZMM0-15 and ZMM16-31). A processor
// whose OS has not enabled that state faults on the first AVX-512 instruction.
bool Avx512Usable(const CpuState& cpu);

// This processor's facts; nullopt where the build has no AVX-512 kernel.
std::optional<CpuState> ReadCpuState();

// True when `kernel` is built in and this processor and OS can run it.
bool Supported(Kernel kernel);

// The kernel's compression function, or nullptr when it is not Supported().
CompressFunction Function(Kernel kernel);

// --- The choice ---------------------------------------------------------------------------

// What SUMVERA_MD5_KERNEL asks for.
enum class Request { kAutomatic, kScalar, kAvx512, kUnrecognised };

// Unset or empty: automatic; "auto", "scalar", "avx512" in any letter case; anything else is
// unrecognised and treated as automatic.
Request ParseRequest(const char* value);

// The best (shortest) of a few timed runs of each kernel over the same data, in seconds.
struct Timing {
  double scalarSeconds = 0;
  double avx512Seconds = 0;
};

// The AVX-512 kernel is taken only when it is faster than the scalar kernel by this fraction of
// the scalar time. Noise between runs of the best-of timing stays well inside it, and a kernel
// that is not clearly faster is not worth the different code path.
inline constexpr double kRequiredGain = 0.03;

// True when the timing shows the AVX-512 kernel clearly faster (see kRequiredGain).
bool Avx512ClearlyFaster(const Timing& timing);

enum class Reason {
  kForcedScalar,       // SUMVERA_MD5_KERNEL=scalar
  kAvx512Unavailable,  // not built in, or the processor or OS lacks it
  kAvx512Requested,    // SUMVERA_MD5_KERNEL=avx512 and it can run: taken without timing
  kMeasuredFaster,     // timed clearly faster
  kMeasuredNotFaster,  // timed, and not clearly faster
};

struct Selection {
  Kernel kernel = Kernel::kScalar;
  Reason reason = Reason::kAvx512Unavailable;
  Request request = Request::kAutomatic;
  std::optional<Timing> timing;  // present when the kernels were timed
  double seconds = 0;            // how long the whole choice took, timing included
};

// The rule, with the facts as arguments: `measure` times both kernels and is called only when
// the choice depends on it.
Selection Decide(Request request, bool avx512Usable, const std::function<Timing()>& measure);

// Times both kernels on the same few tens of KiB, alternating, and keeps the best run of each.
// Executes AVX-512 instructions: only where Supported(Kernel::kAvx512).
Timing MeasureKernels();

// The choice for this process, made on the first call from any thread and kept.
const Selection& Selected();

// One line for people: the kernel, then why, e.g. "scalar: forced by SUMVERA_MD5_KERNEL=scalar",
// or, when timed, both kernels' best times, their ratio and how long the choice took.
std::string Describe(const Selection& selection);

// --- The kernel MD5Update uses ------------------------------------------------------------

// Compresses through the kernel in use, choosing it first if no compression has happened yet.
void CompressBlocks(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                    std::size_t blocks);

// The kernel MD5Update uses now (this makes the choice if it has not been made).
Kernel Active();

// For tests and benchmarks: makes MD5Update use `kernel` in every thread from now on. Returns
// false and changes nothing when the kernel is not Supported(). Not for use while another
// thread is hashing something that must come out with a particular kernel.
bool Use(Kernel kernel);

// Goes back to the kernel of Selected().
void UseSelected();

}  // namespace md5_kernel
