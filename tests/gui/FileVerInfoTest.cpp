// TFileVerInfo: the product and file version of real Windows images, and what it holds after
// each assignment.

#include "components/FileVerInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "FormFixture.h"
#include "TempDir.h"
#include "app/Unit1.h"
#include "components/LocalText.h"
#include "gui/FileVerInfoNames.h"

namespace {

std::string Fixture(const std::string& name) {
  return std::string(SUMVERA_FIXTURES) + "/version/" + name;
}

// `text` (UTF-8) in the user's encoding, as the component gives its values.
std::string Local(const char* text) {
  return FromDisplay(text);
}

struct InfoCase {
  std::string file;
  bool has_version_info;
  const char* translation;
  const char* product_version;
  const char* file_version;
};

const InfoCase kInfoCases[] = {
    {Fixture("one-language.exe"), true, "041104B0", "1.2", "1.2.3.4"},
    // Two languages, English first: English values whatever the user's language.
    {Fixture("two-languages.exe"), true, "040904B0", "2.0 en", "2.0.0.1 en"},
    // No translation list: the path becomes \StringFileInfo\\FileVersion and names nothing.
    {Fixture("no-translation.exe"), true, "", "", ""},
    {Fixture("missing-key.exe"), true, "040904B0", "", "4.1.0.0"},
    {Fixture("codepage-1252.exe"), true, "040904E4", "5.0", "5.0.2.0"},
    {Fixture("sixty-four-bit.dll"), true, "040904B0", "6.4", "6.4.0.0"},
    {Fixture("not-pe.txt"), false, "", "", ""},
    {Fixture("missing.exe"), false, "", "", ""},
    {"", false, "", "", ""},
};

TEST(FileVerInfoTest, AnswersFromTheVersionResourceOfTheAssignedFile) {
  TFileVerInfo info;
  for (const InfoCase& c : kInfoCases) {
    SCOPED_TRACE(c.file);
    info.SetFileName(c.file);
    EXPECT_EQ(info.FileName(), c.file);
    EXPECT_EQ(info.HasVersionInfo(), c.has_version_info);
    EXPECT_EQ(info.GetTranslation(), c.translation);
    EXPECT_EQ(info.GetProductVersion(), c.product_version);
    EXPECT_EQ(info.GetFileVersion(), c.file_version);
  }
}

TEST(FileVerInfoTest, TextsComeOutInTheLocaleEncoding) {
  TFileVerInfo info;
  info.SetFileName(Fixture("one-language.exe"));
  EXPECT_EQ(info.GetVersionValue("CompanyName"), Local("サンプル商会"));
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\041104b0\\companyname"), Local("サンプル商会"));
  EXPECT_EQ(info.GetVersionValue("NoSuchKey"), "");
  info.SetFileName(Fixture("codepage-1252.exe"));
  EXPECT_EQ(info.GetVersionValue("LegalCopyright"), Local("\u00A9 2007 Example"));
}

TEST_P(FileVerInfoNameTest, EveryAssignmentReadsTheFileAnew) {
  TempDir dir;
  // The name as the program holds names (UTF-8 on Windows, bytes on POSIX).
  const std::filesystem::path copy_path = dir.path() / GetParam().name;
  const std::u8string utf8 = copy_path.u8string();
  const std::string copy(utf8.begin(), utf8.end());
  std::filesystem::copy_file(Fixture("one-language.exe"), copy_path);
  TFileVerInfo info;
  info.SetFileName(copy);
  EXPECT_EQ(info.GetFileVersion(), "1.2.3.4");

  // The same name again, after the file changed: the new contents count.
  std::filesystem::copy_file(Fixture("two-languages.exe"), copy_path,
                             std::filesystem::copy_options::overwrite_existing);
  info.SetFileName(copy);
  EXPECT_EQ(info.GetFileVersion(), "2.0.0.1 en");

  // A file without version information leaves nothing of the previous one behind.
  std::filesystem::copy_file(Fixture("not-pe.txt"), copy_path,
                             std::filesystem::copy_options::overwrite_existing);
  info.SetFileName(copy);
  EXPECT_FALSE(info.HasVersionInfo());
  EXPECT_EQ(info.GetTranslation(), "");
  EXPECT_EQ(info.GetFileVersion(), "");
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion"), "");
}

INSTANTIATE_TEST_SUITE_P(BeyondAscii, FileVerInfoNameTest,
                         ::testing::Values(FileVerInfoName{
                             "Japanese", std::filesystem::path(u8"セットアップ setup.exe")}),
                         FileVerInfoNameCase);

// Whether `path` names this test program's own file, by an absolute path.
::testing::AssertionResult IsTheTestProgram(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::path(path).is_absolute())
    return ::testing::AssertionFailure() << path << " is not absolute";
  if (!std::filesystem::equivalent(path, TestProgramFile(), error))
    return ::testing::AssertionFailure()
           << path << " is not the test program " << TestProgramFile() << " " << error.message();
  return ::testing::AssertionSuccess();
}

TEST(FileVerInfoTest, LoadedWithoutAFileNameReadsTheProgramItself) {
  TFileVerInfo info;
  info.Loaded();
  EXPECT_TRUE(IsTheTestProgram(info.FileName()));
  EXPECT_FALSE(info.HasVersionInfo());  // a Linux program has no Windows version resource

  TFileVerInfo named;
  named.SetFileName(Fixture("one-language.exe"));
  named.Loaded();
  EXPECT_EQ(named.FileName(), Fixture("one-language.exe"));
  EXPECT_TRUE(named.HasVersionInfo());
}

TEST(FileVerInfoTest, TheMainWindowsComponentHoldsTheProgramItself) {
  TForm1 form;
  EXPECT_TRUE(IsTheTestProgram(form.FileVerInfo1.FileName()));
}

}  // namespace
