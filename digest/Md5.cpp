// The MD5 digest engine. Results are exactly those of the RFC 1321 reference code; the
// compression function is arranged for speed (see MD5Transform below). MD5Transform is the
// scalar kernel; MD5Update compresses through whichever kernel digest/Md5Kernel.cpp chose.
#include "digest/Md5.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "digest/Md5Kernel.h"
#include "text/Hex.h"

namespace {

// The first byte of padding is a single 1 bit; the rest are zeros. MD5Final feeds 1 to 64
// bytes of this block through MD5Update.
constexpr std::array<unsigned char, 64> kPadding = {0x80};

// Zeroes `size` bytes at `data` in a way the optimiser may not drop, even though nothing
// reads the bytes afterwards. memset followed by an empty asm statement that takes the
// pointer and clobbers memory is what glibc's explicit_bzero does: the compiler has to assume
// the asm reads the zeroed bytes, so the stores stay, and memset keeps it one vectorised pass
// instead of a byte-at-a-time loop. Compilers without GNU asm get volatile byte stores, which
// are never removed either.
void WipeBytes(void* data, std::size_t size) {
#if defined(__GNUC__) || defined(__clang__)
  std::memset(data, 0, size);
  __asm__ __volatile__("" : : "r"(data) : "memory");
#else
  auto* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
#endif
}

// Stops the compiler from re-associating a chain of additions across this point: the value
// must exist in a register as computed so far. Used to keep the message word and round
// constant added into `a` before the round function arrives (see the step functions). Without
// it Clang merges the adds into the chain after the round function, and the engine measured
// 20-35% slower in bench/md5.cpp; GCC loses a little too.
inline void Settle(std::uint32_t& value) {
#if defined(__GNUC__) || defined(__clang__)
  __asm__("" : "+r"(value));
#else
  (void)value;
#endif
}

// Little-endian 32-bit word from four bytes, assembled byte by byte so the result does not
// depend on the host's byte order. GCC and Clang recognise the pattern and emit a single load
// on little-endian machines.
inline std::uint32_t LoadLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void StoreLe32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// One digest is a single chain of dependent steps, so the speed is set by the latency of one
// step from `b` (the word computed by the step before) to the new word. Each step adds the
// message word and round constant into `a` first: `a` is four steps old, so that sum is ready
// long before `b` is, and only the round function, one add, the rotate and the final add of
// `b` remain on the critical path. The round functions are written so the parts that do not
// depend on `b` are computed ahead of it:
//   F(b,c,d) = (b & c) | (~b & d) = d ^ (b & (c ^ d))     c ^ d ahead; and, xor after b
//   G(b,c,d) = (b & d) | (c & ~d) = (b & d) + (c & ~d)    the halves share no bit, so | is +;
//                                                         c & ~d is added to a ahead, leaving
//                                                         one and plus one add after b
//   H(b,c,d) = b ^ c ^ d                                  c ^ d ahead
//   I(b,c,d) = c ^ (b | ~d)                               ~d ahead
template <int S>
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t mk) {
  a += mk;
  Settle(a);
  a += d ^ (b & (c ^ d));
  a = std::rotl(a, S) + b;
}

template <int S>
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t mk) {
  a += mk;
  a += c & ~d;
  Settle(a);
  a += b & d;
  a = std::rotl(a, S) + b;
}

template <int S>
inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t mk) {
  a += mk;
  Settle(a);
  std::uint32_t cd = c ^ d;
  Settle(cd);
  a += b ^ cd;
  a = std::rotl(a, S) + b;
}

template <int S>
inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t mk) {
  a += mk;
  Settle(a);
  a += c ^ (b | ~d);
  a = std::rotl(a, S) + b;
}

// Compresses `blocks` consecutive 64-byte blocks starting at `input` into `state`. The loop
// over blocks lives here so the four chaining words stay in registers for a whole run of
// blocks read straight from the caller's buffer.
//
// The message words are decoded into `x` and wiped once when the run is over rather than after
// every block: one wipe per call costs nothing measurable and still leaves no decoded words
// behind when the call returns. (What the compiler chooses to keep in registers or spill slots
// along the way is beyond the reach of portable code; `x` itself is what we own and clear.)
void MD5Transform(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                  std::size_t blocks) {
  std::uint32_t x[16];
  std::uint32_t a0 = state[0];
  std::uint32_t b0 = state[1];
  std::uint32_t c0 = state[2];
  std::uint32_t d0 = state[3];

  for (; blocks != 0; --blocks, input += 64) {
    for (int i = 0; i < 16; ++i) x[i] = LoadLe32(input + 4 * i);

    std::uint32_t a = a0;
    std::uint32_t b = b0;
    std::uint32_t c = c0;
    std::uint32_t d = d0;

    StepF<7>(a, b, c, d, x[0] + 0xd76aa478u);
    StepF<12>(d, a, b, c, x[1] + 0xe8c7b756u);
    StepF<17>(c, d, a, b, x[2] + 0x242070dbu);
    StepF<22>(b, c, d, a, x[3] + 0xc1bdceeeu);
    StepF<7>(a, b, c, d, x[4] + 0xf57c0fafu);
    StepF<12>(d, a, b, c, x[5] + 0x4787c62au);
    StepF<17>(c, d, a, b, x[6] + 0xa8304613u);
    StepF<22>(b, c, d, a, x[7] + 0xfd469501u);
    StepF<7>(a, b, c, d, x[8] + 0x698098d8u);
    StepF<12>(d, a, b, c, x[9] + 0x8b44f7afu);
    StepF<17>(c, d, a, b, x[10] + 0xffff5bb1u);
    StepF<22>(b, c, d, a, x[11] + 0x895cd7beu);
    StepF<7>(a, b, c, d, x[12] + 0x6b901122u);
    StepF<12>(d, a, b, c, x[13] + 0xfd987193u);
    StepF<17>(c, d, a, b, x[14] + 0xa679438eu);
    StepF<22>(b, c, d, a, x[15] + 0x49b40821u);

    StepG<5>(a, b, c, d, x[1] + 0xf61e2562u);
    StepG<9>(d, a, b, c, x[6] + 0xc040b340u);
    StepG<14>(c, d, a, b, x[11] + 0x265e5a51u);
    StepG<20>(b, c, d, a, x[0] + 0xe9b6c7aau);
    StepG<5>(a, b, c, d, x[5] + 0xd62f105du);
    StepG<9>(d, a, b, c, x[10] + 0x02441453u);
    StepG<14>(c, d, a, b, x[15] + 0xd8a1e681u);
    StepG<20>(b, c, d, a, x[4] + 0xe7d3fbc8u);
    StepG<5>(a, b, c, d, x[9] + 0x21e1cde6u);
    StepG<9>(d, a, b, c, x[14] + 0xc33707d6u);
    StepG<14>(c, d, a, b, x[3] + 0xf4d50d87u);
    StepG<20>(b, c, d, a, x[8] + 0x455a14edu);
    StepG<5>(a, b, c, d, x[13] + 0xa9e3e905u);
    StepG<9>(d, a, b, c, x[2] + 0xfcefa3f8u);
    StepG<14>(c, d, a, b, x[7] + 0x676f02d9u);
    StepG<20>(b, c, d, a, x[12] + 0x8d2a4c8au);

    StepH<4>(a, b, c, d, x[5] + 0xfffa3942u);
    StepH<11>(d, a, b, c, x[8] + 0x8771f681u);
    StepH<16>(c, d, a, b, x[11] + 0x6d9d6122u);
    StepH<23>(b, c, d, a, x[14] + 0xfde5380cu);
    StepH<4>(a, b, c, d, x[1] + 0xa4beea44u);
    StepH<11>(d, a, b, c, x[4] + 0x4bdecfa9u);
    StepH<16>(c, d, a, b, x[7] + 0xf6bb4b60u);
    StepH<23>(b, c, d, a, x[10] + 0xbebfbc70u);
    StepH<4>(a, b, c, d, x[13] + 0x289b7ec6u);
    StepH<11>(d, a, b, c, x[0] + 0xeaa127fau);
    StepH<16>(c, d, a, b, x[3] + 0xd4ef3085u);
    StepH<23>(b, c, d, a, x[6] + 0x04881d05u);
    StepH<4>(a, b, c, d, x[9] + 0xd9d4d039u);
    StepH<11>(d, a, b, c, x[12] + 0xe6db99e5u);
    StepH<16>(c, d, a, b, x[15] + 0x1fa27cf8u);
    StepH<23>(b, c, d, a, x[2] + 0xc4ac5665u);

    StepI<6>(a, b, c, d, x[0] + 0xf4292244u);
    StepI<10>(d, a, b, c, x[7] + 0x432aff97u);
    StepI<15>(c, d, a, b, x[14] + 0xab9423a7u);
    StepI<21>(b, c, d, a, x[5] + 0xfc93a039u);
    StepI<6>(a, b, c, d, x[12] + 0x655b59c3u);
    StepI<10>(d, a, b, c, x[3] + 0x8f0ccc92u);
    StepI<15>(c, d, a, b, x[10] + 0xffeff47du);
    StepI<21>(b, c, d, a, x[1] + 0x85845dd1u);
    StepI<6>(a, b, c, d, x[8] + 0x6fa87e4fu);
    StepI<10>(d, a, b, c, x[15] + 0xfe2ce6e0u);
    StepI<15>(c, d, a, b, x[6] + 0xa3014314u);
    StepI<21>(b, c, d, a, x[13] + 0x4e0811a1u);
    StepI<6>(a, b, c, d, x[4] + 0xf7537e82u);
    StepI<10>(d, a, b, c, x[11] + 0xbd3af235u);
    StepI<15>(c, d, a, b, x[2] + 0x2ad7d2bbu);
    StepI<21>(b, c, d, a, x[9] + 0xeb86d391u);

    a0 += a;
    b0 += b;
    c0 += c;
    d0 += d;
  }

  state[0] = a0;
  state[1] = b0;
  state[2] = c0;
  state[3] = d0;
  WipeBytes(x, sizeof x);
}

}  // namespace

// The scalar kernel as the kernel table in digest/Md5Kernel.cpp sees it.
void md5_kernel::CompressScalar(std::array<std::uint32_t, 4>& state, const unsigned char* input,
                                std::size_t blocks) {
  MD5Transform(state, input, blocks);
}

void MD5Init(MD5_CTX& context) {
  context.state = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  context.count = {0, 0};
}

void MD5Update(MD5_CTX& context, const unsigned char* input, std::uint32_t length) {
  // Bytes already waiting in the buffer, from the bit count before this call.
  const std::uint32_t index = (context.count[0] >> 3) & 63u;

  // The bit count is 64 bits kept in two words: add length * 8 to the low word, carry into
  // the high word when it wraps, and add the top three bits of length that the shift lost.
  const std::uint32_t bits = length << 3;
  context.count[0] += bits;
  if (context.count[0] < bits) ++context.count[1];
  context.count[1] += length >> 29;

  const std::uint32_t partLen = 64u - index;
  std::uint32_t i = 0;
  if (length >= partLen) {
    // Complete the pending block and compress it, then every whole block straight from the
    // caller's memory.
    std::memcpy(context.buffer.data() + index, input, partLen);
    md5_kernel::CompressBlocks(context.state, context.buffer.data(), 1);
    const std::uint32_t wholeBlocks = (length - partLen) / 64u;
    if (wholeBlocks != 0) md5_kernel::CompressBlocks(context.state, input + partLen, wholeBlocks);
    i = partLen + wholeBlocks * 64u;
    // From here on the buffer fills from its start.
    std::memcpy(context.buffer.data(), input + i, length - i);
  } else if (length != 0) {
    std::memcpy(context.buffer.data() + index, input, length);
  }
}

void MD5Final(Md5Digest& digest, MD5_CTX& context) {
  // The bit length as it stood before padding: low word first, each word little-endian.
  unsigned char bits[8];
  StoreLe32(bits, context.count[0]);
  StoreLe32(bits + 4, context.count[1]);

  // Pad to 56 bytes mod 64: at least one byte (the 0x80), at most a whole block.
  const std::uint32_t index = (context.count[0] >> 3) & 63u;
  const std::uint32_t padLen = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding.data(), padLen);
  MD5Update(context, bits, 8);

  for (int i = 0; i < 4; ++i) StoreLe32(digest.data() + 4 * i, context.state[i]);

  // Nothing of the message or its digest is left behind in the context.
  WipeBytes(&context, sizeof context);
}

std::string DigestText(const Md5Digest& digest) {
  return text::LowerHex(digest);
}
