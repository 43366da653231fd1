// The AVX-512 compression kernel: the same steps as the scalar kernel in digest/Md5.cpp, with
// the four chaining words kept in the lowest lane of 128-bit vector registers.
//
// A digest is one chain of dependent steps; vector width does nothing for it. What AVX-512VL
// offers is shorter steps: vpternlogd computes any function of three inputs (the round
// functions F, G, H and I) in one instruction, and vprold rotates in one. With the message word
// and round constant added into `a` ahead of time (`a` is four steps old, so that add is off the
// chain), every step from `b` to the new word is four single-instruction operations:
//   round function (vpternlogd), add to a, rotate (vprold), add b.
// The scalar kernel needs four or five, because F and I take two instructions after `b`
// arrives. Whether four vector operations beat five scalar ones depends on their latencies,
// which differ between processors; md5_kernel::Selected() times both kernels before using this
// one.
//
// Only the functions in this file are compiled for AVX-512, through the target attribute, so
// that no other code (inline functions from headers included) can carry AVX-512 instructions
// into the rest of the program. The message words are prepared with 256-bit operations at most:
// 512-bit operations lower the clock on some processors.
#include "digest/Md5Kernel.h"

#if SUMVERA_MD5_AVX512_KERNEL

#include <immintrin.h>

#define SUMVERA_AVX512 __attribute__((target("avx512f,avx512vl")))

namespace {

// vpternlogd's immediate is the truth table of the function, read off by applying the function
// to the three columns 0xf0, 0xcc, 0xaa (first, second, third operand).
constexpr int kTableB = 0xf0;
constexpr int kTableC = 0xcc;
constexpr int kTableD = 0xaa;
constexpr int kF = ((kTableB & kTableC) | (~kTableB & kTableD)) & 0xff;  // b ? c : d
constexpr int kG = ((kTableB & kTableD) | (kTableC & ~kTableD)) & 0xff;  // d ? b : c
constexpr int kH = (kTableB ^ kTableC ^ kTableD) & 0xff;
constexpr int kI = (kTableC ^ (kTableB | ~kTableD)) & 0xff;
static_assert(kF == 0xca && kG == 0xe4 && kH == 0x96 && kI == 0x39);

// Keeps the compiler from re-associating the adds of a step: `a` plus the message word and
// constant must be complete before the round function arrives, or the chain gets longer (the
// same reason as Settle in digest/Md5.cpp).
SUMVERA_AVX512 inline void Settle(__m128i& value) {
  __asm__("" : "+v"(value));
}

// One step: a = b + rotl(a + mk + f(b, c, d), S), where `mk` is the message word plus the round
// constant, read from the block's prepared schedule.
template <int Function, int S>
SUMVERA_AVX512 inline void Step(__m128i& a, __m128i b, __m128i c, __m128i d,
                                const std::uint32_t& mk) {
  a = _mm_add_epi32(a, _mm_cvtsi32_si128(static_cast<int>(mk)));
  Settle(a);
  a = _mm_add_epi32(a, _mm_ternarylogic_epi32(b, c, d, Function));
  a = _mm_add_epi32(_mm_rol_epi32(a, S), b);
}

// The round constants in step order: K[i] = floor(|sin(i + 1)| * 2^32).
alignas(32) constexpr std::uint32_t kConstants[64] = {
    0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u,
    0xfd469501u, 0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u,
    0xa679438eu, 0x49b40821u, 0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du,
    0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u, 0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu,
    0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au, 0xfffa3942u, 0x8771f681u, 0x6d9d6122u,
    0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u, 0x289b7ec6u, 0xeaa127fau,
    0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u, 0xf4292244u,
    0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
    0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu,
    0xeb86d391u};

// The message word each step of rounds 2 to 4 reads, eight steps to a row: round 2 takes word
// (1 + 5i) mod 16, round 3 (5 + 3i) mod 16, round 4 7i mod 16. Round 1 reads them in order.
alignas(32) constexpr std::int32_t kWordOrder[48] = {
    1, 6, 11, 0,  5,  10, 15, 4,  9,  14, 3, 8,  13, 2,  7,  12,  // round 2
    5, 8, 11, 14, 1,  4,  7,  10, 13, 0,  3, 6,  9,  12, 15, 2,   // round 3
    0, 7, 14, 5,  12, 3,  10, 1,  8,  15, 6, 13, 4,  11, 2,  9,   // round 4
};

SUMVERA_AVX512 inline __m256i EightConstants(int step) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kConstants + step));
}

// Writes the 64 values "message word plus round constant" of one block in step order. The
// block's sixteen words are two 256-bit registers; each group of eight steps takes its words
// from them with one two-source permute and adds eight constants with one add. x86 is
// little-endian, so the loads are the words' values.
SUMVERA_AVX512 inline void PrepareSchedule(const unsigned char* block, std::uint32_t* schedule) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
  auto* out = reinterpret_cast<__m256i*>(schedule);
  _mm256_store_si256(out + 0, _mm256_add_epi32(low, EightConstants(0)));
  _mm256_store_si256(out + 1, _mm256_add_epi32(high, EightConstants(8)));
  for (int group = 0; group < 6; ++group) {
    const __m256i order =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kWordOrder + 8 * group));
    const __m256i words = _mm256_permutex2var_epi32(low, order, high);
    _mm256_store_si256(out + 2 + group, _mm256_add_epi32(words, EightConstants(16 + 8 * group)));
  }
}

// Zeroes `size` bytes in a way the optimiser may not drop (the schedule holds message words).
inline void WipeBytes(void* data, std::size_t size) {
  __builtin_memset(data, 0, size);
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace

namespace md5_kernel {

SUMVERA_AVX512 void CompressAvx512(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                                   std::size_t blocks) {
  alignas(32) std::uint32_t m[64];
  __m128i a0 = _mm_cvtsi32_si128(static_cast<int>(state[0]));
  __m128i b0 = _mm_cvtsi32_si128(static_cast<int>(state[1]));
  __m128i c0 = _mm_cvtsi32_si128(static_cast<int>(state[2]));
  __m128i d0 = _mm_cvtsi32_si128(static_cast<int>(state[3]));

  for (; blocks != 0; --blocks, input += 64) {
    PrepareSchedule(input, m);
    __m128i a = a0;
    __m128i b = b0;
    __m128i c = c0;
    __m128i d = d0;

    Step<kF, 7>(a, b, c, d, m[0]);
    Step<kF, 12>(d, a, b, c, m[1]);
    Step<kF, 17>(c, d, a, b, m[2]);
    Step<kF, 22>(b, c, d, a, m[3]);
    Step<kF, 7>(a, b, c, d, m[4]);
    Step<kF, 12>(d, a, b, c, m[5]);
    Step<kF, 17>(c, d, a, b, m[6]);
    Step<kF, 22>(b, c, d, a, m[7]);
    Step<kF, 7>(a, b, c, d, m[8]);
    Step<kF, 12>(d, a, b, c, m[9]);
    Step<kF, 17>(c, d, a, b, m[10]);
    Step<kF, 22>(b, c, d, a, m[11]);
    Step<kF, 7>(a, b, c, d, m[12]);
    Step<kF, 12>(d, a, b, c, m[13]);
    Step<kF, 17>(c, d, a, b, m[14]);
    Step<kF, 22>(b, c, d, a, m[15]);

    Step<kG, 5>(a, b, c, d, m[16]);
    Step<kG, 9>(d, a, b, c, m[17]);
    Step<kG, 14>(c, d, a, b, m[18]);
    Step<kG, 20>(b, c, d, a, m[19]);
    Step<kG, 5>(a, b, c, d, m[20]);
    Step<kG, 9>(d, a, b, c, m[21]);
    Step<kG, 14>(c, d, a, b, m[22]);
    Step<kG, 20>(b, c, d, a, m[23]);
    Step<kG, 5>(a, b, c, d, m[24]);
    Step<kG, 9>(d, a, b, c, m[25]);
    Step<kG, 14>(c, d, a, b, m[26]);
    Step<kG, 20>(b, c, d, a, m[27]);
    Step<kG, 5>(a, b, c, d, m[28]);
    Step<kG, 9>(d, a, b, c, m[29]);
    Step<kG, 14>(c, d, a, b, m[30]);
    Step<kG, 20>(b, c, d, a, m[31]);

    Step<kH, 4>(a, b, c, d, m[32]);
    Step<kH, 11>(d, a, b, c, m[33]);
    Step<kH, 16>(c, d, a, b, m[34]);
    Step<kH, 23>(b, c, d, a, m[35]);
    Step<kH, 4>(a, b, c, d, m[36]);
    Step<kH, 11>(d, a, b, c, m[37]);
    Step<kH, 16>(c, d, a, b, m[38]);
    Step<kH, 23>(b, c, d, a, m[39]);
    Step<kH, 4>(a, b, c, d, m[40]);
    Step<kH, 11>(d, a, b, c, m[41]);
    Step<kH, 16>(c, d, a, b, m[42]);
    Step<kH, 23>(b, c, d, a, m[43]);
    Step<kH, 4>(a, b, c, d, m[44]);
    Step<kH, 11>(d, a, b, c, m[45]);
    Step<kH, 16>(c, d, a, b, m[46]);
    Step<kH, 23>(b, c, d, a, m[47]);

    Step<kI, 6>(a, b, c, d, m[48]);
    Step<kI, 10>(d, a, b, c, m[49]);
    Step<kI, 15>(c, d, a, b, m[50]);
    Step<kI, 21>(b, c, d, a, m[51]);
    Step<kI, 6>(a, b, c, d, m[52]);
    Step<kI, 10>(d, a, b, c, m[53]);
    Step<kI, 15>(c, d, a, b, m[54]);
    Step<kI, 21>(b, c, d, a, m[55]);
    Step<kI, 6>(a, b, c, d, m[56]);
    Step<kI, 10>(d, a, b, c, m[57]);
    Step<kI, 15>(c, d, a, b, m[58]);
    Step<kI, 21>(b, c, d, a, m[59]);
    Step<kI, 6>(a, b, c, d, m[60]);
    Step<kI, 10>(d, a, b, c, m[61]);
    Step<kI, 15>(c, d, a, b, m[62]);
    Step<kI, 21>(b, c, d, a, m[63]);

    a0 = _mm_add_epi32(a0, a);
    b0 = _mm_add_epi32(b0, b);
    c0 = _mm_add_epi32(c0, c);
    d0 = _mm_add_epi32(d0, d);
  }

  state[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(a0));
  state[1] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(b0));
  state[2] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(c0));
  state[3] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(d0));
  WipeBytes(m, sizeof m);
}

}  // namespace md5_kernel

#endif  // SUMVERA_MD5_AVX512_KERNEL
