// The SHA hashes from the system's library, through the program's one seam: the FIPS 180-4
// example messages, random messages fed in random pieces against a plain implementation of the
// standard, and the kinds of digest and how a digest text tells its kind.

#include "digest/ShaEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ShaReference.h"
#include "digest/HashKind.h"
#include "text/Hex.h"

namespace {

using digest::HashKind;
using digest::MakeShaHasher;
using text::LowerHex;

// Feeds messages to hashers made by MakeShaHasher and compares the digest text with published
// values and with sha_reference. EngineDigest turns a message and a list of cut positions into
// Update calls and one Finish, and ReferenceDigest gives the other side in the same hexadecimal
// form. The published examples run through both, which is what lets the random test take the plain
// implementation as its measure. The last two tests cover a hasher after Finish and how kinds,
// digit counts and names map to one another.
constexpr HashKind kShaKinds[] = {HashKind::kSha1, HashKind::kSha256, HashKind::kSha512};

// The digest text of `message` fed to a new hasher in pieces that end at `cuts`.
std::string EngineDigest(HashKind kind, std::string_view message,
                         const std::vector<std::size_t>& cuts = {}) {
  const auto hasher = MakeShaHasher(kind);
  if (!hasher) return "no hasher";
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    hasher->Update(reinterpret_cast<const unsigned char*>(message.data()) + at, cut - at);
    at = cut;
  }
  hasher->Update(reinterpret_cast<const unsigned char*>(message.data()) + at, message.size() - at);
  return LowerHex(hasher->Finish());
}

std::string ReferenceDigest(HashKind kind, std::string_view message) {
  return LowerHex(sha_reference::Digest(kind, message));
}

TEST(ShaEngineTest, FipsExampleMessagesGiveTheirPublishedDigests) {
  // 56 bytes. With the 0x80 byte they leave no room for an 8-byte length in a 64-byte block, so
  // SHA-1 and SHA-256 pad to 128 bytes, while SHA-512 fits the message in one 128-byte block.
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // 112 bytes, the same case for SHA-512: with 0x80 only 15 bytes of the block are left for a
  // 16-byte length, so the padding runs to 256.
  const std::string sha512_two_blocks =
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
      "opqrsmnopqrstnopqrstu";
  // A multiple of 64 (15625 blocks), so for SHA-1 and SHA-256 the padding forms a block of its
  // own.
  const std::string million(1000000, 'a');
  struct Case {
    HashKind kind;
    const char* what;
    // A reference, so the rows share the strings declared around this type and the million bytes
    // are not copied. Those strings must outlive the table.
    const std::string& message;
    const char* digest;
  };
  const std::string abc = "abc";
  const std::string empty;
  const Case cases[] = {
      {HashKind::kSha1, "empty", empty, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {HashKind::kSha1, "abc", abc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {HashKind::kSha1, "448 bits", two_blocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {HashKind::kSha1, "896 bits", sha512_two_blocks, "a49b2446a02c645bf419f995b67091253a04a259"},
      {HashKind::kSha1, "a million a", million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {HashKind::kSha256, "empty", empty,
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {HashKind::kSha256, "abc", abc,
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {HashKind::kSha256, "448 bits", two_blocks,
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {HashKind::kSha256, "896 bits", sha512_two_blocks,
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {HashKind::kSha256, "a million a", million,
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {HashKind::kSha512, "empty", empty,
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877"
       "e"
       "ec2f63b931bd47417a81a538327af927da3e"},
      {HashKind::kSha512, "abc", abc,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3f"
       "e"
       "ebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {HashKind::kSha512, "448 bits", two_blocks,
       "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea577"
       "8"
       "9ca031ad85c7a71dd70354ec631238ca3445"},
      {HashKind::kSha512, "896 bits", sha512_two_blocks,
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b"
       "5"
       "433ac7d329eeb6dd26545e96e55b874be909"},
      {HashKind::kSha512, "a million a", million,
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce57"
       "7"
       "c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << digest::HashName(c.kind) << ", " << c.what);
    EXPECT_EQ(EngineDigest(c.kind, c.message), c.digest);
    // The same message in single bytes, and in pieces that cross the block boundaries.
    if (c.message.size() <= 1000) {
      std::vector<std::size_t> every_byte;
      // Cuts at 1 to size - 1: for "abc" 1 and 2, three pieces of one byte. The empty message gets
      // no cuts.
      for (std::size_t i = 1; i < c.message.size(); ++i) every_byte.push_back(i);
      EXPECT_EQ(EngineDigest(c.kind, c.message, every_byte), c.digest);
    } else {
      // 63 to 65 and 127 to 129 are two-byte pieces that lie across the ends of a 64-byte and a
      // 128-byte block; 999999 leaves a last piece of one byte.
      EXPECT_EQ(EngineDigest(c.kind, c.message, {1, 63, 65, 127, 129, 4096, 999999}), c.digest);
    }
    // The plain implementation agrees, so that it can stand as the second reference below.
    EXPECT_EQ(ReferenceDigest(c.kind, c.message), c.digest);
  }
}

TEST(ShaEngineTest, ReferenceConstantsAgreeWithTheirDefinitions) {
  // SHA-512's typed constants begin with SHA-256's, which are computed from the primes.
  const auto& k256 = sha_reference::Sha256Constants();
  // Example: 0x428a2f98d728ae22 >> 32 is 0x428a2f98. Entries 64 to 79 and the lower halves have no
  // SHA-256 counterpart; the published SHA-512 digests above exercise them.
  for (std::size_t i = 0; i < k256.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<std::uint32_t>(sha_reference::kSha512Constants[i] >> 32), k256[i]);
  }
  const auto h256 = sha_reference::Sha256Initial();
  for (std::size_t i = 0; i < h256.size(); ++i)
    EXPECT_EQ(static_cast<std::uint32_t>(sha_reference::kSha512Initial[i] >> 32), h256[i]);
}

TEST(ShaEngineTest, RandomMessagesInRandomPiecesAgreeWithThePlainImplementation) {
  // A fixed seed, so a failing trial comes back on the next run with the same standard library;
  // another library's distributions may draw differently.
  std::mt19937_64 random(20260116);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const HashKind kind : kShaKinds) {
    for (int trial = 0; trial < 60; ++trial) {
      // Mostly short messages around the block sizes, some of a few hundred KiB.
      const std::size_t size = trial < 40
                                   ? std::uniform_int_distribution<std::size_t>(0, 400)(random)
                                   : std::uniform_int_distribution<std::size_t>(0, 300000)(random);
      std::string message(size, '\0');
      for (char& c : message) c = static_cast<char>(byte(random));
      std::vector<std::size_t> cuts;
      const int pieces = std::uniform_int_distribution<int>(0, 12)(random);
      for (int i = 0; i < pieces && size > 0; ++i)
        cuts.push_back(std::uniform_int_distribution<std::size_t>(0, size)(random));
      // EngineDigest needs ascending cuts. Cuts may repeat or fall on 0 or size, so pieces of
      // length zero occur too.
      std::sort(cuts.begin(), cuts.end());
      SCOPED_TRACE(testing::Message() << digest::HashName(kind) << ", " << size << " bytes in "
                                      << cuts.size() + 1 << " pieces");
      EXPECT_EQ(EngineDigest(kind, message, cuts), ReferenceDigest(kind, message));
    }
  }
}

TEST(ShaEngineTest, OnlyTheShaKindsComeFromTheLibraryAndAFinishedHasherTakesNoMore) {
  EXPECT_EQ(MakeShaHasher(HashKind::kMd5), nullptr) << "MD5 is the program's own engine";
  for (const HashKind kind : kShaKinds) {
    SCOPED_TRACE(digest::HashName(kind));
    const auto hasher = MakeShaHasher(kind);
    ASSERT_NE(hasher, nullptr);
    // No Update came before, so this is the digest of the empty message. Only its length is
    // checked: 20, 32 or 64 bytes against 40, 64 or 128 digits.
    const auto first = hasher->Finish();
    EXPECT_EQ(first.size() * 2, digest::DigestDigits(kind));
    // A second Finish gives no bytes at all, neither the old digest nor a new one.
    EXPECT_TRUE(hasher->Finish().empty());
  }
}

// ---- Kinds of digest -----------------------------------------------------------------------

TEST(HashKindTest, ADigestTextTellsItsKindByItsCountOfHexDigits) {
  const std::string md5 = "0123456789abcdef0123456789ABCDEF";
  struct Case {
    const char* what;
    std::string text;
    std::optional<HashKind> kind;
  };
  const Case cases[] = {
      {"32 digits", md5, HashKind::kMd5},
      {"40 digits", md5 + "01234567", HashKind::kSha1},
      {"64 digits", md5 + md5, HashKind::kSha256},
      {"128 digits", md5 + md5 + md5 + md5, HashKind::kSha512},
      {"upper case", "ABCDEF0123456789ABCDEF0123456789ABCDEF01", HashKind::kSha1},
      {"empty", "", std::nullopt},
      {"31 digits", md5.substr(1), std::nullopt},
      {"33 digits", md5 + "0", std::nullopt},
      {"39 digits", md5 + "0123456", std::nullopt},
      {"41 digits", md5 + "012345678", std::nullopt},
      {"63 digits", md5 + md5.substr(1), std::nullopt},
      {"65 digits", md5 + md5 + "0", std::nullopt},
      {"127 digits", md5 + md5 + md5 + md5.substr(1), std::nullopt},
      {"129 digits", md5 + md5 + md5 + md5 + "0", std::nullopt},
      {"a g among 64", "g" + md5.substr(1) + md5, std::nullopt},
      {"a space in place of a digit", md5.substr(1) + " " + md5, std::nullopt},
      {"trailing space on 40", md5 + "0123456 ", std::nullopt},
      {"a NUL among 40", std::string(1, '\0') + md5 + "0123456", std::nullopt},
      // A full-width digit is three bytes: 38 digits and it make 41 bytes, not 40 digits.
      {"a full-width digit", "\xEF\xBC\x90" + md5 + "012345", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(digest::HashKindOfDigest(c.text), c.kind);
  }
  struct Named {
    HashKind kind;
    const char* name;
    std::size_t digits;
  };
  for (const Named& n :
       {Named{HashKind::kMd5, "MD5", 32}, Named{HashKind::kSha1, "SHA-1", 40},
        Named{HashKind::kSha256, "SHA-256", 64}, Named{HashKind::kSha512, "SHA-512", 128}}) {
    EXPECT_EQ(digest::HashName(n.kind), n.name);
    EXPECT_EQ(digest::DigestDigits(n.kind), n.digits);
    EXPECT_EQ(digest::HashKindOfDigits(n.digits), n.kind);
  }
  const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(LowerHex(bytes), "000fa5ff");
}

}  // namespace
