// Checksum files on the real window: the expected digest read into Edit1, and MD5 Save with its
// warning when the file cannot be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FormFixture.h"
#include "analysis/ChecksumFile.h"
#include "components/LocalText.h"

namespace {

// Tests both directions of the checksum file: LoadExpectedDigest, which puts a digest into Edit1,
// and Button6, which writes the current one beside the hashed file. No file is hashed here; the
// tests set the globals CurrentDigest and CurrentDigestPath themselves, which are what saving
// works from. Since no analysis has enabled Button6, a test either enables it before clicking or
// calls its handler directly. The recorded boxes show whether a warning came up.
const std::string kDigest = "0123456789abcdef0123456789abcdef";
const std::string kUpper = "0123456789ABCDEF0123456789ABCDEF";

// Binary mode keeps CR LF visible to the comparisons. A file that cannot be opened gives an empty
// string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The reason is built from the error code rather than spelled out, so the expected text follows
// the wording of the library in use.
std::string SaveWarning(std::errc error) {
  return "MD5ファイルを保存できませんでした。\n" + ToDisplay(std::make_error_code(error).message());
}

using ChecksumTest = FormFixture;

TEST_F(ChecksumTest, DigestOfTheFirstLineGoesIntoEdit1AllSelected) {
  struct Case {
    const char* name;
    std::string contents;
    std::string edit1;  // "untouched": Edit1 keeps its text
  };
  // Only a run of 32 or 64 digits at the right place counts: 33, 96 and 31 leave the field alone.
  // The UTF-16 text needs its explicit length of 6 because it contains nulls, and its literal is
  // split so that the escapes do not swallow the digits after them.
  const Case cases[] = {
      {"written form", kDigest + " image.iso\r\n", kDigest},
      {"upper case kept", kUpper + "\n", kUpper},
      {"tagged form", "MD5 (image.iso) = " + kDigest + "\n", kDigest},
      {"no line end", kDigest, kDigest},
      {"64 digits: a SHA-256 digest", kDigest + kDigest + "  image.iso\n", kDigest + kDigest},
      {"33 digits", kDigest + "0  image.iso\n", "untouched"},
      {"96 digits (SHA-384 is not read)", kDigest + kDigest + kDigest + "  image.iso\n",
       "untouched"},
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
    // Typed, so that nothing is selected before.
    form.Edit1.Clear();
    TypeText(form.Edit1, "untouched");
    ASSERT_EQ(SelectedText(form.Edit1), "");
    form.LoadExpectedDigest(dir.Write("sums.md5", c.contents));
    EXPECT_EQ(form.Edit1.Text(), c.edit1);
    // Loading selects the whole text, so that typing replaces it; the untouched field was left
    // without a selection.
    if (c.edit1 != "untouched") {
      EXPECT_EQ(SelectedText(form.Edit1), form.Edit1.Text());
    }
  }
  form.Edit1.SetText("untouched");
  form.LoadExpectedDigest(dir.File("missing.md5"));
  EXPECT_EQ(form.Edit1.Text(), "untouched");
  // The boxes were not cleared on the way, so this covers each load above.
  EXPECT_TRUE(boxes.boxes().empty()) << "reading never shows a box";
}

TEST_F(ChecksumTest, ReadDigestReevaluatesCompareAndTouchesNothingElse) {
  CurrentDigest = kDigest;
  // No such file is needed: loading a digest works on the field and on Compare, not on the hashed
  // file.
  CurrentDigestPath = "/earlier/image.iso";
  form.Edit1.Clear();
  const std::string report = form.Memo1.Text();
  form.LoadExpectedDigest(dir.Write("sums.md5", kUpper + "  image.iso\n"));
  // Compare needs a current digest and a valid one in the field. It comes on without a comparison
  // being made, so the report stays the same.
  EXPECT_TRUE(form.Button7.Enabled());
  EXPECT_EQ(form.Memo1.Text(), report);
  EXPECT_EQ(CurrentDigest, kDigest);
  EXPECT_EQ(CurrentDigestPath, "/earlier/image.iso");
}

TEST_F(ChecksumTest, SaveWritesOneLineBesideTheHashedFileThatReadsBack) {
  const std::string hashed = dir.Write("my image.iso", "data");
  CurrentDigest = kDigest;
  CurrentDigestPath = hashed;
  // Setting the globals does not enable the button; an analysis would have done it.
  form.Button6.SetEnabled(true);
  Click(form.Button6);
  Click(form.Button6);  // saving again gives the same single line
  // The line holds the bare file name without its folder, after a single space, and ends in CR LF.
  EXPECT_EQ(ReadWhole(hashed + ".md5"), kDigest + " my image.iso\r\n");
  EXPECT_TRUE(boxes.boxes().empty()) << "no box on success";

  // It is the first companion of the hashed file, and it reads back as the current digest.
  form.Edit1.Clear();
  // The search must return the file just saved, or the digest would not come back into the emptied
  // field.
  form.LoadExpectedDigest(analysis::FindCompanionChecksum(hashed));
  EXPECT_EQ(form.Edit1.Text(), CurrentDigest);
}

TEST_F(ChecksumTest, FailedSaveShowsAWarningWithTheReason) {
  const std::string hashed = dir.Write("image.iso", "data");
  CurrentDigest = kDigest;
  CurrentDigestPath = hashed;

  // A folder holds the name: fails whoever runs the test.
  std::filesystem::create_directory(hashed + ".md5");
  // Called directly, as the button is still disabled.
  form.Button6Click();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, SaveWarning(std::errc::is_a_directory));
  EXPECT_EQ(boxes.boxes()[0].caption, "警告");
  EXPECT_EQ(boxes.boxes()[0].type, TMsgDlgType::mtWarning);
  EXPECT_EQ(boxes.boxes()[0].position, (TPoint{116, 112}));
  // The folder has to go before a file of the same name can be written.
  std::filesystem::remove(hashed + ".md5");

  // A read-only checksum file is kept as it is.
  const std::string target = dir.Write("image.iso.md5", "old\r\n");
  using std::filesystem::perms;
  std::filesystem::permissions(target, perms::owner_read | perms::group_read | perms::others_read);
  form.Button6Click();
  // The first warning is still recorded, so the second one is at index 1.
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].text, SaveWarning(std::errc::permission_denied));
  EXPECT_EQ(ReadWhole(target), "old\r\n");
}

TEST_F(ChecksumTest, NothingIsSavedWithoutADigest) {
  const std::string hashed = dir.Write("image.iso", "data");
  // Only the path is set. With no digest the handler must return without writing a file and
  // without a warning.
  CurrentDigestPath = hashed;
  form.Button6Click();
  EXPECT_FALSE(std::filesystem::exists(hashed + ".md5"));
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
