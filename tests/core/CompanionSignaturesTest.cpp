// The detached signatures that count beside a file or a checksum list: the endings in their order,
// and only regular files of those names.

#include "analysis/CompanionSignatures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

using analysis::FindAllBeside;
using analysis::kFileSignatureEndings;
using analysis::kListSignatureEndings;

TEST(CompanionSignatures, EveryRegularFileOfTheEndingsIsFoundInTheirOrder) {
  const TempDir dir;
  const std::string file = dir.Write("disc.iso", "data");
  const std::string list = dir.Write("SHA256SUMS", "");
  // Written out of the endings' order, so that the order found is theirs and not the folder's.
  for (const char* name : {"disc.iso.gpg", "disc.iso.sig", "SHA256SUMS.sig", "SHA256SUMS.asc",
                           "SHA256SUMS.sign", "disc.iso.sign", "disc.iso.sig.asc"})
    dir.Write(name, "signature");
  // A folder of a signature's name holds no signature.
  std::filesystem::create_directory(PathOf(dir.File("disc.iso.asc")));
  std::filesystem::create_directory(PathOf(dir.File("SHA256SUMS.gpg")));

  // A file's own signatures never end in ".sign"; a list's may.
  EXPECT_EQ(FindAllBeside(file, kFileSignatureEndings),
            (std::vector<std::string>{file + ".sig", file + ".gpg"}));
  EXPECT_EQ(FindAllBeside(list, kListSignatureEndings),
            (std::vector<std::string>{list + ".sign", list + ".asc", list + ".sig"}));
  EXPECT_EQ(FindAllBeside(dir.File("other.iso"), kFileSignatureEndings),
            std::vector<std::string>{});
}

}  // namespace
