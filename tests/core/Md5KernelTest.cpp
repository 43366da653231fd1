// Tests of the compression kernels on their own and of the rule that chooses between them: the
// processor and OS facts, the environment override and the timing margin.
#include "digest/Md5Kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Md5KernelParam.h"
#include "Md5Reference.h"
#include "digest/Md5.h"

namespace {

using md5_kernel::CpuState;
using md5_kernel::Kernel;
using md5_kernel::Reason;
using md5_kernel::Request;
using md5_kernel::Timing;

class Md5Compression : public Md5KernelFixture {};
INSTANTIATE_TEST_SUITE_P(Kernels, Md5Compression, kEveryMd5Kernel, KernelTestName);

// Runs of one to nine blocks from random chaining words and random input at every offset within
// a 16-byte alignment: one call must equal that many single-block compressions of the plain
// implementation. The chaining words are random so that a kernel that reloads the initial
// constants, or drops the feed-forward between blocks, is caught; the offsets catch a kernel
// that assumes aligned input.
TEST_P(Md5Compression, RunsOfBlocksMatchReferenceFromRandomChainingWords) {
  const md5_kernel::CompressFunction compress = md5_kernel::Function(GetParam());
  ASSERT_NE(compress, nullptr);
  std::mt19937 random(7041);
  const auto word = [&random] { return static_cast<std::uint32_t>(random()); };
  std::vector<unsigned char> storage(9 * 64 + 16);
  for (std::size_t blocks = 1; blocks <= 9; ++blocks) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      SCOPED_TRACE(testing::Message() << blocks << " blocks at offset " << offset);
      for (auto& byte : storage) byte = static_cast<unsigned char>(random());
      const unsigned char* input = storage.data() + offset;
      std::array<std::uint32_t, 4> state = {word(), word(), word(), word()};
      std::array<std::uint32_t, 4> expected = state;
      for (std::size_t n = 0; n < blocks; ++n) md5_reference::Compress(expected, input + 64 * n);
      compress(state, input, blocks);
      EXPECT_EQ(state, expected);
    }
  }
}

// Every bit the rule reads, taken away one at a time from a state that qualifies.
TEST(Md5KernelChoice, Avx512NeedsTheInstructionsAndTheOsSavedState) {
  const CpuState full = {13, 1u << 27, (1u << 16) | (1u << 31), 0xe7};
  EXPECT_TRUE(md5_kernel::Avx512Usable(full));
  // Other bits set everywhere change nothing.
  EXPECT_TRUE(md5_kernel::Avx512Usable({0x20, 0xffffffffu, 0xffffffffu, ~std::uint64_t{0}}));

  const struct {
    const char* missing;
    CpuState cpu;
  } cases[] = {
      {"leaf 7 (highest leaf 6)", {6, full.leaf1Ecx, full.leaf7Ebx, full.xcr0}},
      {"OSXSAVE", {13, 0, full.leaf7Ebx, full.xcr0}},
      {"AVX512F", {13, full.leaf1Ecx, 1u << 31, full.xcr0}},
      {"AVX512VL", {13, full.leaf1Ecx, 1u << 16, full.xcr0}},
      {"XCR0 SSE state", {13, full.leaf1Ecx, full.leaf7Ebx, 0xe7 & ~0x2u}},
      {"XCR0 AVX state", {13, full.leaf1Ecx, full.leaf7Ebx, 0xe7 & ~0x4u}},
      {"XCR0 opmask state", {13, full.leaf1Ecx, full.leaf7Ebx, 0xe7 & ~0x20u}},
      {"XCR0 ZMM0-15 upper halves", {13, full.leaf1Ecx, full.leaf7Ebx, 0xe7 & ~0x40u}},
      {"XCR0 ZMM16-31", {13, full.leaf1Ecx, full.leaf7Ebx, 0xe7 & ~0x80u}},
      {"everything", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    EXPECT_FALSE(md5_kernel::Avx512Usable(c.cpu));
  }
}

// The facts read from this processor against what the Linux kernel lists for it in
// /proc/cpuinfo: "avx512f" and "avx512vl" appear there only when the processor has them and
// the kernel has enabled their register state, which is what Avx512Usable decides from CPUID
// and XGETBV.
TEST(Md5KernelChoice, CpuReadingAgreesWithTheOperatingSystem) {
  const std::optional<CpuState> cpu = md5_kernel::ReadCpuState();
  if (!cpu) GTEST_SKIP() << "this build has no AVX-512 kernel and reads no CPUID";
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  bool found = false;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) == 0) {
      found = true;
      break;
    }
  }
  if (!found) GTEST_SKIP() << "no /proc/cpuinfo with a flags line on this system";
  std::istringstream words(line.substr(line.find(':') + 1));
  bool f = false, vl = false;
  for (std::string word; words >> word;) {
    f = f || word == "avx512f";
    vl = vl || word == "avx512vl";
  }
  SCOPED_TRACE(line);
  EXPECT_EQ(md5_kernel::Avx512Usable(*cpu), f && vl);
  EXPECT_EQ(md5_kernel::Supported(Kernel::kAvx512), f && vl);
}

TEST(Md5KernelChoice, EnvironmentValueIsReadAsARequest) {
  const struct {
    const char* value;
    Request request;
  } cases[] = {
      {nullptr, Request::kAutomatic},      {"", Request::kAutomatic},
      {"auto", Request::kAutomatic},       {"scalar", Request::kScalar},
      {"SCALAR", Request::kScalar},        {"avx512", Request::kAvx512},
      {"AVX512", Request::kAvx512},        {"avx", Request::kUnrecognised},
      {" scalar", Request::kUnrecognised}, {"scalar2", Request::kUnrecognised},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    EXPECT_EQ(md5_kernel::ParseRequest(c.value), c.request);
  }
}

// The margin: the AVX-512 kernel must save more than kRequiredGain of the scalar time.
TEST(Md5KernelChoice, Avx512IsTakenOnlyWhenClearlyFaster) {
  const double gain = md5_kernel::kRequiredGain;
  const struct {
    Timing timing;
    bool faster;
  } cases[] = {
      {{100e-6, 88e-6}, true},                        // 12% faster
      {{100e-6, 100e-6 * (1 - gain) - 1e-7}, true},   // just past the margin
      {{100e-6, 100e-6 * (1 - gain) + 1e-7}, false},  // just short of it
      {{100e-6, 99e-6}, false},                       // 1% faster: noise
      {{100e-6, 100e-6}, false},
      {{100e-6, 178e-6}, false},  // slower
      {{0, 0}, false},            // nothing measured
      {{100e-6, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "scalar " << c.timing.scalarSeconds << " avx512 " << c.timing.avx512Seconds);
    EXPECT_EQ(md5_kernel::Avx512ClearlyFaster(c.timing), c.faster);
  }
}

// The whole rule for every request, with and without a usable AVX-512, and with the timing
// going either way. Timing runs AVX-512 instructions, so it must happen only where they are
// usable, and only when the choice depends on it.
TEST(Md5KernelChoice, RequestSupportAndTimingDecideTheKernel) {
  const Timing avxFaster = {100e-6, 85e-6};
  const Timing avxSlower = {100e-6, 178e-6};
  const struct {
    Request request;
    bool usable;
    Timing timing;
    Kernel kernel;
    Reason reason;
    bool timed;
  } cases[] = {
      {Request::kAutomatic, true, avxFaster, Kernel::kAvx512, Reason::kMeasuredFaster, true},
      {Request::kAutomatic, true, avxSlower, Kernel::kScalar, Reason::kMeasuredNotFaster, true},
      {Request::kUnrecognised, true, avxFaster, Kernel::kAvx512, Reason::kMeasuredFaster, true},
      {Request::kAutomatic, false, avxFaster, Kernel::kScalar, Reason::kAvx512Unavailable, false},
      {Request::kScalar, true, avxFaster, Kernel::kScalar, Reason::kForcedScalar, false},
      {Request::kScalar, false, avxFaster, Kernel::kScalar, Reason::kForcedScalar, false},
      {Request::kAvx512, true, avxSlower, Kernel::kAvx512, Reason::kAvx512Requested, false},
      {Request::kAvx512, false, avxFaster, Kernel::kScalar, Reason::kAvx512Unavailable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "request " << static_cast<int>(c.request) << " usable "
                                    << c.usable << " avx512 time " << c.timing.avx512Seconds);
    int timings = 0;
    const md5_kernel::Selection selection = md5_kernel::Decide(c.request, c.usable, [&] {
      ++timings;
      return c.timing;
    });
    EXPECT_EQ(selection.kernel, c.kernel);
    EXPECT_EQ(selection.reason, c.reason);
    EXPECT_EQ(selection.request, c.request);
    EXPECT_EQ(timings, c.timed ? 1 : 0);
    EXPECT_EQ(selection.timing.has_value(), c.timed);
  }
}

// The choice this process made follows SUMVERA_MD5_KERNEL, can run here, and is what MD5Update
// uses outside the kernel tests. tests/CMakeLists.txt runs this test once more with each value.
TEST(Md5KernelChoice, ProcessChoiceFollowsTheEnvironment) {
  const char* value = std::getenv("SUMVERA_MD5_KERNEL");
  const Request request = md5_kernel::ParseRequest(value);
  const bool avx512 = md5_kernel::Supported(Kernel::kAvx512);
  const md5_kernel::Selection& selection = md5_kernel::Selected();
  SCOPED_TRACE(testing::Message() << "SUMVERA_MD5_KERNEL=" << (value ? value : "(unset)") << ": "
                                  << md5_kernel::Describe(selection));
  EXPECT_EQ(selection.request, request);
  EXPECT_TRUE(md5_kernel::Supported(selection.kernel));
  EXPECT_EQ(md5_kernel::Active(), selection.kernel);
  switch (request) {
    case Request::kScalar:
      EXPECT_EQ(selection.reason, Reason::kForcedScalar);
      break;
    case Request::kAvx512:
      EXPECT_EQ(selection.kernel, avx512 ? Kernel::kAvx512 : Kernel::kScalar);
      EXPECT_FALSE(selection.timing.has_value());
      break;
    case Request::kAutomatic:
    case Request::kUnrecognised:
      EXPECT_EQ(selection.timing.has_value(), avx512);
      break;
  }
}

// The first digest in a process makes the choice, and several threads may start theirs at the
// same moment. ctest runs every test in a process of its own, so there this is the first use:
// all threads must get correct digests, and the kernel in use afterwards is the one chosen.
TEST(Md5KernelChoice, ThreadsThatStartTogetherAllGetCorrectDigests) {
  std::vector<unsigned char> message(3000);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i * 31);
  const Md5Digest expected = md5_reference::Digest(message.data(), message.size());

  constexpr int kThreads = 8;
  std::vector<Md5Digest> digests(kThreads);
  std::atomic<int> waiting{kThreads};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // Everyone waits until all threads exist, then hashes at once.
        waiting.fetch_sub(1);
        while (waiting.load() != 0) std::this_thread::yield();
        MD5_CTX context;
        MD5Init(context);
        MD5Update(context, message.data(), static_cast<std::uint32_t>(message.size()));
        MD5Final(digests[t], context);
      });
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(digests[t], expected);
  }
  EXPECT_EQ(md5_kernel::Active(), md5_kernel::Selected().kernel);
}

// Asking for a kernel the processor cannot run changes nothing.
TEST(Md5KernelChoice, UseRefusesAKernelThatCannotRun) {
  if (md5_kernel::Supported(Kernel::kAvx512)) {
    GTEST_SKIP() << "this processor runs the AVX-512 kernel, so there is nothing to refuse";
  }
  const Kernel before = md5_kernel::Active();
  EXPECT_FALSE(md5_kernel::Use(Kernel::kAvx512));
  EXPECT_EQ(md5_kernel::Active(), before);
}

}  // namespace
