// The expected digest that an analysis finds by itself: a companion checksum file beside the
// file, else a list in its folder that names it, for each of the four hashes; and what a file
// dropped onto the field is taken for.

#include "analysis/CompanionDigest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "analysis/DroppedFile.h"
#include "verify/SignatureFile.h"
#include "verify/Verifier.h"

namespace {

using analysis::CompanionDigest;
using analysis::DroppedFileKind;
using analysis::SortDroppedFile;

// Digests of each kind, told apart by their digits.
const std::string kMd5(32, '1');
const std::string kOther(32, '2');
const std::string kSha1(40, '3');
const std::string kSha256(64, '4');
const std::string kSha512(128, '5');

TEST(CompanionDigestTest, CompanionFirstThenAListThatNamesTheFileForEachHash) {
  struct File {
    const char* name;
    std::string contents;
  };
  const struct {
    const char* name;
    std::vector<File> files;  // beside a.iso
    const char* list;         // the list that gives the digest, or "" for none
    std::string digest;
  } cases[] = {
      {"an MD5 companion's line for the file",
       {{"a.iso.md5", kOther + "  b.iso\n" + kMd5 + "  a.iso\n"}},
       "a.iso.md5",
       kMd5},
      {"an MD5 companion's first line when no line names the file",
       {{"a.md5", kMd5 + "  other.iso\n"}},
       "a.md5",
       kMd5},
      {"the companion before a list",
       {{"a.iso.md5", kMd5 + "\n"}, {"MD5SUMS", kOther + "  a.iso\n"}},
       "a.iso.md5",
       kMd5},
      {"a list's line for the file",
       {{"MD5SUMS", kOther + "  b.iso\n" + kMd5 + " *a.iso\n"}},
       "MD5SUMS",
       kMd5},
      {"a list that names other files only", {{"MD5SUMS", kMd5 + "  b.iso\n"}}, "", ""},
      {"a SHA-1 companion", {{"a.iso.sha1", kSha1 + "  a.iso\n"}}, "a.iso.sha1", kSha1},
      {"a SHA-256 companion that holds its digest alone",
       {{"a.iso.sha256", kSha256 + "\n"}},
       "a.iso.sha256",
       kSha256},
      {"a SHA-1 companion's first line when no line names the file",
       {{"a.sha1", kSha1 + "  other.iso\n"}},
       "a.sha1",
       kSha1},
      {"a SHA-256 companion by the base name",
       {{"a.sha256", kSha256 + "  a.iso\n"}},
       "a.sha256",
       kSha256},
      {"a SHA-256 list in BSD form",
       {{"SHA256SUMS", "SHA256 (a.iso) = " + kSha256 + "\n"}},
       "SHA256SUMS",
       kSha256},
      {"a SHA-512 list", {{"SHA512SUMS", kSha512 + "  a.iso\n"}}, "SHA512SUMS", kSha512},
      {"an MD5 list before a SHA-256 companion",
       {{"a.iso.sha256", kSha256 + "\n"}, {"MD5SUMS", kMd5 + "  a.iso\n"}},
       "MD5SUMS",
       kMd5},
      {"nothing beside the file", {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.Write("a.iso", "abc");
    for (const File& f : c.files) dir.Write(f.name, f.contents);
    int verifiers_asked = 0;
    const analysis::ListCheck found = CompanionDigest(file, [&verifiers_asked] {
      ++verifiers_asked;
      return std::optional<verify::Verifier>();
    });
    EXPECT_EQ(found.list, *c.list == '\0' ? std::string() : dir.File(c.list));
    EXPECT_EQ(found.digest, c.digest);
    EXPECT_TRUE(found.signatures.empty());
    EXPECT_FALSE(found.rejected);
    EXPECT_EQ(verifiers_asked, 0) << "no list here is signed";
  }
}

TEST(CompanionDigestTest, ADroppedFileIsASignatureOnlyWhenWholeSmallEnoughAndInItsForm) {
  const std::string armour = "-----BEGIN PGP SIGNATURE-----\n\niHUEABYKAB0WIQ...\n";
  const std::string packet{"\x89\x00\x05\x04\x00\x01\x02\x03", 8};  // old format, tag 2
  const struct {
    const char* name;
    formats::ListBytes look;
    DroppedFileKind kind;
  } cases[] = {
      {"an armoured signature", {armour, true}, DroppedFileKind::kSignature},
      {"a signature packet", {packet, true}, DroppedFileKind::kSignature},
      {"a signature at the limit",
       {armour + std::string(verify::kSignatureFileLimit - armour.size(), 'A'), true},
       DroppedFileKind::kSignature},
      {"past the limit",
       {armour + std::string(verify::kSignatureFileLimit, 'A'), true},
       DroppedFileKind::kChecksumList},
      {"cut by the reading's bound", {armour, false}, DroppedFileKind::kChecksumList},
      {"a checksum list", {kMd5 + "  a.iso\n", true}, DroppedFileKind::kChecksumList},
      {"a clear-signed list",
       {"-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n", true},
       DroppedFileKind::kChecksumList},
      {"an empty file", {"", true}, DroppedFileKind::kChecksumList},
  };
  for (const auto& c : cases) EXPECT_EQ(SortDroppedFile(c.look), c.kind) << c.name;
}

}  // namespace
