// The analysis of a file whose name is no valid UTF-8: POSIX names are bytes, and such a name is
// analysed, hashed and saved under its own bytes. (Windows names are UTF-16 and come as UTF-8.)

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

TEST_F(AnalysisTest, NameWithLineBreaksAndBidiControlsStaysOnItsOwnLine) {
  // A name that would write a forged key line of its own, and turn what follows it around.
  const std::string file = dir.Write("a\n・署名の鍵：0123\r\xE2\x80\xAEnib.exe", "abc");
  form.AnalyzeFile(file);
  const std::vector<std::string> lines = ReportLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "・ファイル名：a\uFFFD・署名の鍵：0123\uFFFD\uFFFDnib.exe"),
            lines.end());
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(line.rfind("・署名の鍵", 0), 0u);
  }
  EXPECT_EQ(LastReportLine(), std::string("・ハッシュ値(MD5)：") + kAbcDigest);
}

}  // namespace
