// MD5 Save on a POSIX system where another user can plant a symbolic link at the checksum file's
// name: the link is refused, and what it points to stays as it was.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FormFixture.h"
#include "platform/ReplaceFile.h"

namespace {

const std::string kDigest = "0123456789abcdef0123456789abcdef";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using ChecksumTest = FormFixture;

TEST_F(ChecksumTest, SaveRefusesALinkThatAnotherUserPlantedAtTheName) {
  const std::string hashed = dir.Write("image.iso", "data");
  const std::string victim = dir.Write("profile", "export PATH=/usr/bin\n");
  std::filesystem::create_symlink("profile", hashed + ".md5");
  if (::lchown((hashed + ".md5").c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "this machine cannot give a link to another user (needs root)";
  CurrentDigest = kDigest;
  CurrentDigestPath = hashed;
  form.Button6Click();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text,
            "MD5ファイルを保存できませんでした。\n" +
                make_error_code(platform::ReplaceRefusal::kForeignLink).message());
  EXPECT_EQ(boxes.boxes()[0].caption, "警告");
  EXPECT_EQ(ReadWhole(victim), "export PATH=/usr/bin\n");
}

}  // namespace
