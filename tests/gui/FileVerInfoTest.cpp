// TFileVerInfo: the product and file version of real Windows images, and what it holds after
// each assignment.

#include "components/FileVerInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <filesystem>

#include "TempDir.h"
#include "app/Unit1.h"

namespace {

std::string Fixture(const std::string& name) {
  return std::string(SUMVERA_FIXTURES) + "/version/" + name;
}

// `text` in the locale's encoding, as the component gives its values.
std::string Local(const char16_t* text) {
  const QByteArray bytes = QString::fromUtf16(text).toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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
  EXPECT_EQ(info.GetVersionValue("CompanyName"), Local(u"サンプル商会"));
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\041104b0\\companyname"), Local(u"サンプル商会"));
  EXPECT_EQ(info.GetVersionValue("NoSuchKey"), "");
  info.SetFileName(Fixture("codepage-1252.exe"));
  EXPECT_EQ(info.GetVersionValue("LegalCopyright"), Local(u"\u00A9 2007 Example"));
}

TEST(FileVerInfoTest, EveryAssignmentReadsTheFileAnew) {
  TempDir dir;
  // The name is no valid UTF-8: it must reach the file system as the bytes it is.
  const std::string copy = dir.File("\x95\x5C setup.exe");
  std::filesystem::copy_file(Fixture("one-language.exe"), copy);
  TFileVerInfo info;
  info.SetFileName(copy);
  EXPECT_EQ(info.GetFileVersion(), "1.2.3.4");

  // The same name again, after the file changed: the new contents count.
  std::filesystem::copy_file(Fixture("two-languages.exe"), copy,
                             std::filesystem::copy_options::overwrite_existing);
  info.SetFileName(copy);
  EXPECT_EQ(info.GetFileVersion(), "2.0.0.1 en");

  // A file without version information leaves nothing of the previous one behind.
  std::filesystem::copy_file(Fixture("not-pe.txt"), copy,
                             std::filesystem::copy_options::overwrite_existing);
  info.SetFileName(copy);
  EXPECT_FALSE(info.HasVersionInfo());
  EXPECT_EQ(info.GetTranslation(), "");
  EXPECT_EQ(info.GetFileVersion(), "");
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion"), "");
}

std::string OwnExecutable() {
  const QByteArray path = QFile::encodeName(QCoreApplication::applicationFilePath());
  return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

TEST(FileVerInfoTest, LoadedWithoutAFileNameReadsTheProgramItself) {
  TFileVerInfo info;
  info.Loaded();
  EXPECT_EQ(info.FileName(), OwnExecutable());
  EXPECT_FALSE(info.HasVersionInfo());  // a Linux program has no Windows version resource

  TFileVerInfo named;
  named.SetFileName(Fixture("one-language.exe"));
  named.Loaded();
  EXPECT_EQ(named.FileName(), Fixture("one-language.exe"));
  EXPECT_TRUE(named.HasVersionInfo());
}

TEST(FileVerInfoTest, TheMainWindowsComponentHoldsTheProgramItself) {
  TForm1 form;
  EXPECT_EQ(form.FileVerInfo1.FileName(), OwnExecutable());
}

}  // namespace
