// Version information through the system (GetFileVersionInfoW, VerQueryValueW) against the
// program's own reader of PE images, on the same fixtures: both must give the same answers.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "Win32Files.h"
#include "platform/FileVersion.h"
#include "platform/ImageFile.h"

namespace {

using platform::FileVersionData;

// SUMVERA_FIXTURES is not defined here; it must expand to something a std::string can be built
// from.
std::string Fixture(const std::string& name) {
  return std::string(SUMVERA_FIXTURES) + "/version/" + name;
}

// Text values that the fixtures' string tables hold, and some that none holds.
const char16_t* const kKeys[] = {u"FileVersion",     u"ProductVersion", u"CompanyName",
                                 u"FileDescription", u"LegalCopyright", u"ProductName",
                                 u"Comments",        u"NoSuchKey"};

// Fills the text from the right: round i takes bits 4*i to 4*i+3 and writes their digit at 3 - i.
// So 0x411 gives "0411" and 1200, which is 0x4B0, gives "04B0". Bits above the lowest sixteen are
// dropped.
std::u16string Hex4(unsigned value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text(4, u'0');
  for (int i = 0; i < 4; ++i) text[3 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return text;
}

TEST(Win32FileVersionTest, TheSystemAndOurOwnReaderAgree) {
  for (const char* name : {"one-language.exe", "two-languages.exe", "no-translation.exe",
                           "missing-key.exe", "codepage-1252.exe", "sixty-four-bit.dll"}) {
    SCOPED_TRACE(name);
    const auto system = FileVersionData::Load(Fixture(name));
    const auto own = platform::ReadImageVersionBlock(Fixture(name));
    ASSERT_TRUE(system.has_value());
    ASSERT_TRUE(own.has_value());
    const auto translations = system->Translations();
    const auto own_translations = formats::QueryVersionTranslations(*own);
    // The loop below indexes both lists by the system's count, so unequal lengths have to end the
    // test here.
    ASSERT_EQ(translations.size(), own_translations.size());
    // Every table that a translation names, and the one a file without translations still has.
    std::vector<std::u16string> tables = {u"040904B0", u"041104B0"};
    for (std::size_t i = 0; i < translations.size(); ++i) {
      EXPECT_EQ(translations[i].language, own_translations[i].language);
      EXPECT_EQ(translations[i].code_page, own_translations[i].code_page);
      // A string table is named by its language and then its code page: 0x0411 with 0x04B0 gives
      // "041104B0". A pair already in the list is merely checked twice.
      tables.push_back(Hex4(translations[i].language) + Hex4(translations[i].code_page));
    }
    for (const std::u16string& table : tables) {
      for (const char16_t* key : kKeys) {
        // For example \StringFileInfo\040904B0\FileVersion. Tables and keys that a fixture lacks
        // are asked for as well, so both readers have to agree on misses too.
        const std::u16string path = u"\\StringFileInfo\\" + table + u"\\" + key;
        // wchar_t has 16 bits on Windows, so copying the path unit by unit loses nothing.
        SCOPED_TRACE(win32_test::Utf8(std::wstring(path.begin(), path.end())));
        EXPECT_EQ(system->Text(path), formats::QueryVersionText(*own, path));
        // Keys are found ignoring letter case by both.
        std::u16string lower = path;
        // Lowers the whole path, including the block name and the table's hex digits:
        // \stringfileinfo\040904b0\fileversion.
        for (char16_t& c : lower)
          if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        EXPECT_EQ(system->Text(lower), formats::QueryVersionText(*own, lower));
      }
    }
  }
}

TEST(Win32FileVersionTest, TextBeyondAsciiAndANameBeyondTheAnsiCodePage) {
  // A copy of a fixture under a Japanese name ("版情報.exe").
  const TempDir dir;
  // The name is spelled as UTF-8 bytes. A hex escape runs on as long as hex digits follow; here
  // the dot ends the last one.
  const std::string copy = dir.File("\xE7\x89\x88\xE6\x83\x85\xE5\xA0\xB1.exe");
  // TRUE makes the copy fail if the name exists already.
  ASSERT_TRUE(CopyFileW(win32_test::Wide(Fixture("one-language.exe")).c_str(),
                        win32_test::Wide(copy).c_str(), TRUE));
  const auto data = FileVersionData::Load(copy);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->Text(u"\\StringFileInfo\\041104B0\\CompanyName"), u"サンプル商会");
}

TEST(Win32FileVersionTest, FilesWithoutVersionInformationHaveNone) {
  const TempDir dir;
  // Besides files with the wrong contents, the list holds things that are no ordinary file: a name
  // with nothing behind it, the folder itself, the null device, a name with the byte 0xFF, which
  // no valid UTF-8 contains, and the empty name. Load must answer each of them with no value.
  const std::string names[] = {Fixture("not-pe.txt"),
                               Fixture("one-language.rc"),
                               dir.Write("empty.exe", ""),
                               dir.Write("mz.exe", "MZ"),
                               dir.File("missing.exe"),
                               BytesOf(dir.path()),
                               dir.File("nul"),
                               BytesOf(dir.path()) + "\\\xFF.exe",
                               ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FileVersionData::Load(name).has_value());
  }
}

}  // namespace
