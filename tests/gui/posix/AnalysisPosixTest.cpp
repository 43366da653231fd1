// The analysis of a file whose name is no valid UTF-8: POSIX names are bytes, and such a name is
// analysed, hashed and saved under its own bytes. (Windows names are UTF-16 and come as UTF-8.)

#include <fstream>
#include <iterator>

#include "FormFixture.h"

namespace {

constexpr const char* kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";  // md5sum of "abc"

using AnalysisTest = FormFixture;

TEST_F(AnalysisTest, NameThatIsNotUtf8IsAnalysedAndHashedUnderItsOwnBytes) {
  const std::string file = dir.Write("\x95\x5C\x8E\xA6.bin", "abc");  // Shift-JIS bytes
  form.AnalyzeFile(file);
  EXPECT_EQ(LastReportLine(), std::string("・ハッシュ値(MD5)：") + kAbcDigest);
  EXPECT_EQ(CurrentDigestPath, file);

  // Saved beside it under its own bytes, with those bytes in the line.
  Click(form.Button6);
  std::ifstream saved(file + ".md5", std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(saved)), {});
  EXPECT_EQ(contents, std::string(kAbcDigest) + " \x95\x5C\x8E\xA6.bin\r\n");
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
