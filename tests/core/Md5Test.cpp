// Tests of the MD5 engine: published vectors, the buffering and padding paths, the 64-bit bit
// count, the wipe after MD5Final, the digest's text form, and a randomised comparison with the
// plain textbook implementation in Md5Reference.h. The tests of Md5Engine run once with each
// compression kernel (digest/Md5Kernel.h), through the public MD5Init/MD5Update/MD5Final.
#include "digest/Md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Md5KernelParam.h"
#include "Md5Reference.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#define SUMVERA_HAVE_MMAP 1
#endif

namespace {

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Feeds `message` to a fresh context in the given chunk sizes (the last chunk takes whatever
// is left) and returns the digest as text.
std::string DigestInChunks(std::string_view message, const std::vector<std::size_t>& chunks) {
  MD5_CTX context;
  MD5Init(context);
  std::size_t offset = 0;
  for (std::size_t chunk : chunks) {
    chunk = std::min(chunk, message.size() - offset);
    MD5Update(context, Bytes(message) + offset, static_cast<std::uint32_t>(chunk));
    offset += chunk;
  }
  MD5Update(context, Bytes(message) + offset, static_cast<std::uint32_t>(message.size() - offset));
  Md5Digest digest;
  MD5Final(digest, context);
  return DigestText(digest);
}

std::string DigestOf(std::string_view message) {
  return DigestInChunks(message, {});
}

std::string ReferenceDigestOf(std::string_view message) {
  return DigestText(md5_reference::Digest(Bytes(message), message.size()));
}

class Md5Engine : public Md5KernelFixture {};
INSTANTIATE_TEST_SUITE_P(Kernels, Md5Engine, kEveryMd5Kernel, KernelTestName);

struct Vector {
  std::string_view message;
  std::string_view digest;
};

// RFC 1321, appendix A.5.
constexpr Vector kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST_P(Md5Engine, RfcSuiteWholeMessage) {
  for (const Vector& v : kRfcSuite) {
    SCOPED_TRACE(v.message);
    EXPECT_EQ(DigestOf(v.message), v.digest);
  }
}

TEST_P(Md5Engine, RfcSuiteByteByByte) {
  for (const Vector& v : kRfcSuite) {
    SCOPED_TRACE(v.message);
    EXPECT_EQ(DigestInChunks(v.message, std::vector<std::size_t>(v.message.size(), 1)), v.digest);
  }
}

TEST_P(Md5Engine, RfcSuiteSplitAtEveryPointIntoTwoUpdates) {
  for (const Vector& v : kRfcSuite) {
    for (std::size_t split = 0; split <= v.message.size(); ++split) {
      SCOPED_TRACE(testing::Message() << '"' << v.message << "\" split at " << split);
      EXPECT_EQ(DigestInChunks(v.message, {split}), v.digest);
    }
  }
}

// The reference is only useful if it is right: it must agree with the published vectors too.
TEST(Md5, ReferenceImplementationPassesRfcSuite) {
  for (const Vector& v : kRfcSuite) {
    SCOPED_TRACE(v.message);
    EXPECT_EQ(ReferenceDigestOf(v.message), v.digest);
  }
}

TEST_P(Md5Engine, InputAtEveryAlignmentGivesTheSameDigest) {
  // Long enough that whole blocks are compressed straight from the misaligned input.
  std::string message;
  for (int i = 0; i < 300; ++i) message.push_back(static_cast<char>('A' + i % 53));
  const std::string expected = ReferenceDigestOf(message);

  std::vector<unsigned char> storage(message.size() + 16);
  for (std::size_t offset = 0; offset < 16; ++offset) {
    SCOPED_TRACE(offset);
    std::memcpy(storage.data() + offset, message.data(), message.size());
    MD5_CTX context;
    MD5Init(context);
    // A 3-byte head leaves the buffer part-filled, so the following blocks are both misaligned
    // in memory and offset from the block boundary.
    MD5Update(context, storage.data() + offset, 3);
    MD5Update(context, storage.data() + offset + 3, static_cast<std::uint32_t>(message.size() - 3));
    Md5Digest digest;
    MD5Final(digest, context);
    EXPECT_EQ(DigestText(digest), expected);
  }
}

TEST_P(Md5Engine, EmbeddedNulBytesAreHashed) {
  // Expected values from `printf 'abc\0def' | md5sum` and `printf '\0' | md5sum`.
  using namespace std::string_view_literals;
  EXPECT_EQ(DigestOf("abc\0def"sv), "a5e4d5963ae44c1f4bfb37b1a3d55a3c");
  EXPECT_EQ(DigestOf("\0"sv), "93b885adfe0da089cdf634904fd59f71");
}

// Messages of n 'a' bytes, chosen so MD5Final starts with 55, 56, 63 and 0 bytes pending, in
// the first and in the second block. 55 pending is the most that still fits the padding byte
// and the length in the same block; 56 and 63 need a whole extra block. Expected values from
// `head -c N /dev/zero | tr '\0' a | md5sum`.
TEST_P(Md5Engine, PaddingAtEveryBoundaryCase) {
  const struct {
    std::size_t length;
    std::string_view digest;
  } cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
      {119, "8a7bd0732ed6a28ce75f6dabc90e1613"}, {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
      {127, "020406e1d05cdc2aa287641f7ae2cc39"}, {128, "e510683b3f5ffe4093d021808bc6ff70"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string message(c.length, 'a');
    EXPECT_EQ(DigestOf(message), c.digest);
    EXPECT_EQ(ReferenceDigestOf(message), c.digest);
  }
}

TEST(Md5, InitSetsChainingWordsAndClearsCountLeavingBuffer) {
  MD5_CTX context;
  context.state = {1, 2, 3, 4};
  context.count = {5, 6};
  context.buffer.fill(0x5a);
  MD5Init(context);
  EXPECT_EQ(context.state,
            (std::array<std::uint32_t, 4>{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}));
  EXPECT_EQ(context.count, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_TRUE(std::all_of(context.buffer.begin(), context.buffer.end(),
                          [](unsigned char b) { return b == 0x5a; }));
}

TEST_P(Md5Engine, PartialBlockIsBufferedUntilTheBlockIsComplete) {
  std::array<unsigned char, 64> block;
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
  std::array<std::uint32_t, 4> compressed = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  md5_reference::Compress(compressed, block.data());

  MD5_CTX context;
  MD5Init(context);
  const auto initial = context.state;
  MD5Update(context, block.data(), 63);
  EXPECT_EQ(context.state, initial);
  EXPECT_EQ(context.count, (std::array<std::uint32_t, 2>{63 * 8, 0}));
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 63, context.buffer.begin()));

  MD5Update(context, block.data() + 63, 1);
  EXPECT_EQ(context.state, compressed);
  EXPECT_EQ(context.count, (std::array<std::uint32_t, 2>{512, 0}));
}

TEST_P(Md5Engine, WholeBlockUpdateCompressesAtOnceAndLeavesNothingPending) {
  std::array<unsigned char, 128> blocks;
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<unsigned char>(255 - i);
  std::array<std::uint32_t, 4> expected = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

  MD5_CTX context;
  MD5Init(context);
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    md5_reference::Compress(expected, blocks.data() + 64 * n);
    MD5Update(context, blocks.data() + 64 * n, 64);
    EXPECT_EQ(context.state, expected);
    EXPECT_EQ(context.count,
              (std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(512 * (n + 1)), 0}));
  }
}

TEST(Md5, ZeroLengthUpdateChangesNothing) {
  const std::string data(100, 'x');
  for (std::size_t pending : {0, 1, 63, 64, 65}) {
    SCOPED_TRACE(pending);
    MD5_CTX context;
    MD5Init(context);
    MD5Update(context, Bytes(data), static_cast<std::uint32_t>(pending));
    const MD5_CTX before = context;
    MD5Update(context, nullptr, 0);
    MD5Update(context, Bytes(data), 0);
    EXPECT_EQ(std::memcmp(&before, &context, sizeof context), 0);
  }
}

// The bit count is 64 bits in two 32-bit words. The fields are public, so the low word can be
// started near its wrap point without hashing 512 MiB first.
TEST(Md5, BitCountCarriesIntoHighWord) {
  const struct {
    std::array<std::uint32_t, 2> start;
    std::uint32_t length;
    std::array<std::uint32_t, 2> end;
  } cases[] = {
      // The low word wraps exactly to zero.
      {{0xfffffe00u, 0}, 64, {0, 1}},
      // Wraps past zero.
      {{0xfffffe00u, 0}, 130, {0x210u, 1}},
      // Wraps with a high word already counting.
      {{0xfffffc00u, 7}, 200, {0x240u, 8}},
      // Stops one byte short of the wrap: no carry.
      {{0xfffffe00u, 3}, 63, {0xfffffff8u, 3}},
  };
  const std::vector<unsigned char> data(256, 0x33);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.start[1] << ':' << c.start[0] << " + " << std::dec << c.length);
    MD5_CTX context;
    MD5Init(context);
    context.count = c.start;
    MD5Update(context, data.data(), c.length);
    EXPECT_EQ(context.count, c.end);
  }
}

#ifdef SUMVERA_HAVE_MMAP
// 2^29 bytes are 2^32 bits: the shifted length is 0 mod 2^32 and the whole amount has to
// arrive in the high word through `length >> 29`. The input is a private anonymous mapping
// that is only ever read, so every page is the kernel's shared zero page and the test needs no
// real memory.
TEST_P(Md5Engine, HalfGibibyteUpdateCountsInHighWordAndDigestsCorrectly) {
  constexpr std::size_t kSize = std::size_t{1} << 29;
  void* mapping =
      mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  const auto* zeros = static_cast<const unsigned char*>(mapping);

  MD5_CTX context;
  MD5Init(context);
  MD5Update(context, zeros, static_cast<std::uint32_t>(kSize));
  EXPECT_EQ(context.count, (std::array<std::uint32_t, 2>{0, 1}));
  Md5Digest digest;
  MD5Final(digest, context);
  // From `head -c 536870912 /dev/zero | md5sum`.
  EXPECT_EQ(DigestText(digest), "aa559b4e3523a6c931f08f4df52d58f2");

  munmap(mapping, kSize);
}
#endif

TEST_P(Md5Engine, FinalWipesTheWholeContext) {
  MD5_CTX context;
  std::memset(&context, 0xa5, sizeof context);
  MD5Init(context);
  const std::string message = "wiped after use";
  MD5Update(context, Bytes(message), static_cast<std::uint32_t>(message.size()));
  Md5Digest digest;
  MD5Final(digest, context);
  EXPECT_EQ(DigestText(digest), ReferenceDigestOf(message));

  std::array<unsigned char, sizeof(MD5_CTX)> raw;
  std::memcpy(raw.data(), &context, sizeof context);
  EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](unsigned char b) { return b == 0; }));
}

TEST(Md5, DigestTextIsLowerCaseHexWithLeadingZeros) {
  const struct {
    Md5Digest digest;
    std::string_view text;
  } cases[] = {
      {{}, "00000000000000000000000000000000"},
      {{0x00, 0x01, 0x02, 0x0a, 0x0f, 0x10, 0x1f, 0x7f, 0x80, 0x9a, 0xab, 0xbc, 0xcd, 0xde, 0xef,
        0xff},
       "0001020a0f101f7f809aabbccddeefff"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff},
       "ffffffffffffffffffffffffffffffff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DigestText(c.digest), c.text);
  }
}

// Random messages of every length up to a few blocks and some longer ones, each fed in random
// chunk sizes, against the plain implementation (and, where the tests have OpenSSL, its MD5 in
// openssl/Md5OpenSslTest.cpp). This is what catches a wrong constant, shift or message index in
// one step of the unrolled rounds, and any slip in the buffering.
TEST_P(Md5Engine, MatchesReferenceOnRandomMessagesAndChunkings) {
  std::mt19937 random(20240613);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (std::size_t n : {511, 512, 513, 1000, 4095, 4096, 4097, 65536 + 13}) lengths.push_back(n);

  for (std::size_t length : lengths) {
    std::vector<unsigned char> message(length);
    for (auto& byte : message) byte = static_cast<unsigned char>(random());
    const Md5Digest expected = md5_reference::Digest(message.data(), message.size());

    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << "length " << length << " chunking " << round);
      MD5_CTX context;
      MD5Init(context);
      std::size_t offset = 0;
      while (offset < length) {
        // The first round feeds the whole message at once; the others in random pieces, some
        // short, some spanning several blocks.
        std::size_t chunk = length - offset;
        if (round != 0) chunk = std::min(chunk, std::size_t{random() % (round == 1 ? 70u : 300u)});
        MD5Update(context, message.data() + offset, static_cast<std::uint32_t>(chunk));
        offset += chunk;
      }
      Md5Digest digest;
      MD5Final(digest, context);
      EXPECT_EQ(digest, expected);
    }
  }
}

}  // namespace
