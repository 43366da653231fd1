// The digest that a checksum file's first line gives: an MD5 digest at its start or end first,
// then a SHA digest, double-byte characters never taken for digits, a tag's hash respected.

#include "formats/FirstLine.h"

#include <gtest/gtest.h>

#include <string>

#include "SampleDigests.h"
#include "text/LeadBytes.h"

namespace {

using formats::ExpectedDigest;
using formats::ExtractDigest;
using formats::FirstLine;
using text::LeadByteSet;

struct ExtractCase {
  const char* name;
  std::string line;
  std::string digest;  // empty: none
};

TEST(FirstLineTest, DigestIsAnExactly32DigitRunAtTheStartOrElseAtTheEnd) {
  const ExtractCase cases[] = {
      {"digest alone", kDigest, kDigest},
      {"written form", kDigest + " name.iso", kDigest},
      {"two spaces", kDigest + "  name.iso", kDigest},
      {"binary marker", kDigest + " *name.iso", kDigest},
      {"trailing spaces", kDigest + "   ", kDigest},
      {"upper case kept", kUpper + " x", kUpper},
      {"tagged form", "MD5 (name.iso) = " + kDigest, kDigest},
      {"short hex word first", "deadbeef " + kDigest, kDigest},
      {"digest at both ends: the leading one", kDigest + " x " + kOther, kDigest},
      {"leading run too long, trailing fits", kDigest + "0 x " + kOther, kOther},
      // Runs of 40 and 64 digits are SHA-1 and SHA-256 digests.
      {"40 digits", kDigest + "01234567", kDigest + "01234567"},
      {"40 digits and a name", kDigest + "01234567 name", kDigest + "01234567"},
      {"64 digits", kDigest + kOther, kDigest + kOther},
      {"33 digits", kDigest + "0", ""},
      {"31 digits", kDigest.substr(1), ""},
      {"31 digits and a name", kDigest.substr(1) + " name.iso", ""},
      {"space before, name after", " " + kDigest + " name", ""},
      {"empty", "", ""},
      {"non-hex letter inside", "0123456789abcdeg0123456789abcdef", ""},
      {"UTF-8 byte-order mark, digest and name", "\xEF\xBB\xBF" + kDigest + " a.iso", ""},
      {"UTF-8 byte-order mark, digest alone", "\xEF\xBB\xBF" + kDigest, kDigest},
      {"UTF-8 byte-order mark, digest at the end",
       "\xEF\xBB\xBF"
       "x " +
           kDigest,
       kDigest},
      {"full-width digit in place of the first", "\xEF\xBC\x90" + kDigest.substr(1), ""},
  };
  for (const ExtractCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractDigest(c.line, LeadByteSet{}), c.digest);
    EXPECT_EQ(ExtractDigest(c.line, LeadByteSet::Cp932()), c.digest);
  }
}

TEST(FirstLineTest, DoubleByteCharactersAreNeverDigits) {
  const LeadByteSet cp932 = LeadByteSet::Cp932();
  // "\x82\x61" is a full-width letter whose second byte is an ASCII 'a'.
  const std::string fullwidth_a = "\x82\x61";
  const ExtractCase cases[] = {
      {"double-byte character right before the digest", "\x93\xFA" + kDigest, kDigest},
      {"tagged form with a Japanese name", "MD5 (\x93\xFA\x96\x7B.iso) = " + kDigest, kDigest},
      // Read byte by byte the 'a' would make 32 digits; as a second byte it is none.
      {"second byte is no digit", "x" + fullwidth_a + kDigest.substr(1), ""},
      // A lead byte takes the byte after it whatever that is, here the digest's first digit.
      {"lead byte swallows a digit", "name \x88" + kDigest, ""},
      {"lone lead byte at the end", kDigest + " x\x88", kDigest},
      {"lone lead byte ends the line", "x " + kDigest + "\x88", ""},
  };
  for (const ExtractCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractDigest(c.line, cp932), c.digest);
  }
  // Without lead bytes every byte is a character of its own.
  EXPECT_EQ(ExtractDigest("x" + fullwidth_a + kDigest.substr(1), LeadByteSet{}),
            "a" + kDigest.substr(1));
  EXPECT_EQ(ExtractDigest("name \x88" + kDigest, LeadByteSet{}), kDigest);
}

const std::string kSha1 = kDigest + "01234567";
const std::string kSha256 = kDigest + kOther;
const std::string kSha512 = kSha256 + kOther + kDigest;

TEST(FirstLineTest, ShaDigestsAreRunsOf40_64Or128DigitsTakenAfterAnyMd5Digest) {
  const std::string upper256 = kUpper + kUpper;
  const ExtractCase cases[] = {
      {"SHA-1 alone", kSha1, kSha1},
      {"SHA-256 alone", kSha256, kSha256},
      {"SHA-512 alone", kSha512, kSha512},
      {"sha256sum form", kSha256 + "  name.iso", kSha256},
      {"binary marker", kSha512 + " *name.iso", kSha512},
      {"upper case kept", upper256 + " x", upper256},
      {"text before the trailing digest", "sha1: " + kSha1, kSha1},
      {"tagged SHA1", "SHA1 (name.iso) = " + kSha1, kSha1},
      {"tagged SHA256", "SHA256 (name.iso) = " + kSha256, kSha256},
      {"tagged SHA512, lower case", "sha512 (name.iso) = " + kSha512, kSha512},
      {"OpenSSL's SHA2-256", "SHA2-256(name.iso)= " + kSha256, kSha256},
      {"OpenSSL's SHA2-512", "SHA2-512(name.iso)= " + kSha512, kSha512},
      {"OpenSSL's SHA1", "SHA1(name.iso)= " + kSha1, kSha1},
      {"a hash's name without the parenthesis is no tag", "SHA256 " + kSha1, kSha1},
      // A tagged line holds a digest of its tag's hash.
      {"SHA1 tag before 64 digits", "SHA1 (name.iso) = " + kSha256, ""},
      {"MD5 tag before 64 digits", "MD5 (name.iso) = " + kSha256, ""},
      {"SHA256 tag before 128 digits", "SHA256 (name.iso) = " + kSha512, ""},
      {"SHA2-512 tag before 64 digits", "SHA2-512(name.iso)= " + kSha256, ""},
      {"escaped SHA1 tag before 64 digits", "\\SHA1 (a\\nb) = " + kSha256, ""},
      // ... but a 32-digit digest is taken whatever stands before it, as it always was.
      {"SHA1 tag before 32 digits", "SHA1 (name.iso) = " + kDigest, kDigest},
      // An MD5 digest at either end comes first.
      {"SHA-1 first, MD5 last", kSha1 + " name " + kDigest, kDigest},
      {"MD5 first, SHA-256 last", kDigest + " name " + kSha256, kDigest},
      {"SHA-1 first, SHA-256 last: the leading one", kSha1 + " x " + kSha256, kSha1},
      {"41 digits first, SHA-256 last", kSha1 + "0 x " + kSha256, kSha256},
      {"39 digits", kSha1.substr(1), ""},
      {"41 digits", kSha1 + "0", ""},
      {"63 digits", kSha256.substr(1), ""},
      {"65 digits and a name", kSha256 + "0 name", ""},
      {"127 digits", kSha512.substr(1), ""},
      {"129 digits", kSha512 + "0", ""},
      {"space before 64 digits and a name", " " + kSha256 + " name", ""},
  };
  for (const ExtractCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractDigest(c.line, LeadByteSet{}), c.digest);
    EXPECT_EQ(ExtractDigest(c.line, LeadByteSet::Cp932()), c.digest);
  }
  // Double-byte characters are never digits in SHA digests either.
  const LeadByteSet cp932 = LeadByteSet::Cp932();
  EXPECT_EQ(ExtractDigest("\x93\xFA" + kSha256, cp932), kSha256);
  EXPECT_EQ(ExtractDigest("name \x88" + kSha256, cp932), "");  // the lead byte takes a digit
  EXPECT_EQ(ExtractDigest("name \x88" + kSha256, LeadByteSet{}), kSha256);
}

TEST(FirstLineTest, ACutFirstLineGivesALeadingShaDigestThatEndsInsideIt) {
  const LeadByteSet none;
  EXPECT_EQ(ExpectedDigest(FirstLine{kSha256 + " name", true}, none), kSha256);
  EXPECT_EQ(ExpectedDigest(FirstLine{kSha512 + " name", true}, none), kSha512);
  EXPECT_EQ(ExpectedDigest(FirstLine{kSha1, true}, none), "") << "more digits may follow";
  EXPECT_EQ(ExpectedDigest(FirstLine{kSha1 + "0 x", true}, none), "");
  EXPECT_EQ(ExpectedDigest(FirstLine{"x " + kSha256, true}, none), "");
}

}  // namespace
