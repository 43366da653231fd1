// Checksum files on the real window: the expected digest read into Edit1, and MD5 Save with its
// warning when the file cannot be written.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "TempDir.h"
#include "analysis/ChecksumFile.h"
#include "app/Unit1.h"
#include "platform/ReplaceFile.h"
#include "support/ModalBoxes.h"

namespace {

const std::string kDigest = "0123456789abcdef0123456789abcdef";
const std::string kUpper = "0123456789ABCDEF0123456789ABCDEF";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

QString SaveWarning(int error) {
  return QStringLiteral("MD5ファイルを保存できませんでした。\n") +
         QString::fromLocal8Bit(std::error_code(error, std::generic_category()).message());
}

class ChecksumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CurrentDigest.clear();
    CurrentDigestPath.clear();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  void TearDown() override {
    CurrentDigest.clear();
    CurrentDigestPath.clear();
  }

  ModalBoxAnswerer answerer;
  TempDir dir;
  TForm1 form;
};

TEST_F(ChecksumTest, DigestOfTheFirstLineGoesIntoEdit1AllSelected) {
  struct Case {
    const char* name;
    std::string contents;
    std::string edit1;  // "untouched": Edit1 keeps its text
  };
  const Case cases[] = {
      {"written form", kDigest + " image.iso\r\n", kDigest},
      {"upper case kept", kUpper + "\n", kUpper},
      {"tagged form", "MD5 (image.iso) = " + kDigest + "\n", kDigest},
      {"no line end", kDigest, kDigest},
      {"64 digits", kDigest + kDigest + "  image.iso\n", "untouched"},
      {"digest on the second line", "# sums\n" + kDigest + "  image.iso\n", "untouched"},
      {"empty file", "", "untouched"},
      {"31-byte line", kDigest.substr(1) + "\n", "untouched"},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "0\0"
                   "1\0",
                   6),
       "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.Edit1.setText(QStringLiteral("untouched"));
    form.Edit1.deselect();
    form.LoadExpectedDigest(dir.Write("sums.md5", c.contents));
    EXPECT_EQ(form.Edit1.text().toStdString(), c.edit1);
    if (c.edit1 != "untouched") {
      EXPECT_EQ(form.Edit1.selectedText(), form.Edit1.text());
    }
  }
  form.Edit1.setText(QStringLiteral("untouched"));
  form.LoadExpectedDigest(dir.File("missing.md5"));
  EXPECT_EQ(form.Edit1.text(), QStringLiteral("untouched"));
  EXPECT_TRUE(answerer.boxes().empty()) << "reading never shows a box";
}

TEST_F(ChecksumTest, ReadDigestReevaluatesCompareAndTouchesNothingElse) {
  CurrentDigest = kDigest;
  CurrentDigestPath = "/earlier/image.iso";
  form.Edit1.clear();
  const QString report = form.Memo1.toPlainText();
  form.LoadExpectedDigest(dir.Write("sums.md5", kUpper + "  image.iso\n"));
  EXPECT_TRUE(form.Button7.isEnabled());
  EXPECT_EQ(form.Memo1.toPlainText(), report);
  EXPECT_EQ(CurrentDigest, kDigest);
  EXPECT_EQ(CurrentDigestPath, "/earlier/image.iso");
}

TEST_F(ChecksumTest, SaveWritesOneLineBesideTheHashedFileThatReadsBack) {
  const std::string hashed = dir.Write("my image.iso", "data");
  CurrentDigest = kDigest;
  CurrentDigestPath = hashed;
  form.Button6.setEnabled(true);
  form.Button6.click();
  form.Button6.click();  // saving again gives the same single line
  EXPECT_EQ(ReadWhole(hashed + ".md5"), kDigest + " my image.iso\r\n");
  EXPECT_TRUE(answerer.boxes().empty()) << "no box on success";

  // It is the first companion of the hashed file, and it reads back as the current digest.
  form.Edit1.clear();
  form.LoadExpectedDigest(analysis::FindCompanionChecksum(hashed));
  EXPECT_EQ(form.Edit1.text().toStdString(), CurrentDigest);
}

TEST_F(ChecksumTest, FailedSaveShowsAWarningWithTheReason) {
  const std::string hashed = dir.Write("image.iso", "data");
  CurrentDigest = kDigest;
  CurrentDigestPath = hashed;

  // A folder holds the name: fails whoever runs the test.
  std::filesystem::create_directory(hashed + ".md5");
  form.Button6Click();
  ASSERT_EQ(answerer.boxes().size(), 1u);
  EXPECT_EQ(answerer.boxes()[0].text, SaveWarning(EISDIR));
  EXPECT_EQ(answerer.boxes()[0].caption, QStringLiteral("警告"));
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(answerer.boxes()[0].position, QPoint(116, 112));
  std::filesystem::remove(hashed + ".md5");

  // A read-only checksum file is kept as it is.
  const std::string target = dir.Write("image.iso.md5", "old\r\n");
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  form.Button6Click();
  ASSERT_EQ(answerer.boxes().size(), 2u);
  EXPECT_EQ(answerer.boxes()[1].text, SaveWarning(EACCES));
  EXPECT_EQ(ReadWhole(target), "old\r\n");
}

TEST_F(ChecksumTest, SaveRefusesALinkThatAnotherUserPlantedAtTheName) {
  const std::string hashed = dir.Write("image.iso", "data");
  const std::string victim = dir.Write("profile", "export PATH=/usr/bin\n");
  std::filesystem::create_symlink("profile", hashed + ".md5");
  if (::lchown((hashed + ".md5").c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "this machine cannot give a link to another user (needs root)";
  CurrentDigest = kDigest;
  CurrentDigestPath = hashed;
  form.Button6Click();
  ASSERT_EQ(answerer.boxes().size(), 1u);
  EXPECT_EQ(answerer.boxes()[0].text,
            QStringLiteral("MD5ファイルを保存できませんでした。\n") +
                QString::fromStdString(
                    make_error_code(platform::ReplaceRefusal::kForeignLink).message()));
  EXPECT_EQ(answerer.boxes()[0].caption, QStringLiteral("警告"));
  EXPECT_EQ(ReadWhole(victim), "export PATH=/usr/bin\n");
}

TEST_F(ChecksumTest, NothingIsSavedWithoutADigest) {
  const std::string hashed = dir.Write("image.iso", "data");
  CurrentDigestPath = hashed;
  form.Button6Click();
  EXPECT_FALSE(std::filesystem::exists(hashed + ".md5"));
  EXPECT_TRUE(answerer.boxes().empty());
}

}  // namespace
