// Names in the locale's own encoding on the real window: the report shows them as written in
// the user's codeset, the program's own words stay readable in every codeset, the copied report
// is the shown one, and the file is hashed and its checksum file saved under the name's own
// bytes. The expected texts are given for the codesets that tests/support/run-in-locales.sh
// runs these tests in (EUC-JP, Shift_JIS, ISO-8859-1) and for the usual UTF-8 or C locale.

#include <fstream>
#include <iostream>
#include <iterator>

#include "FormFixture.h"
#include "platform/Codeset.h"

namespace {

constexpr const char* kAbcDigest = "900150983cd24fb0d6963f7d28e17f72";  // md5sum of "abc"

// データ written in EUC-JP and in Shift-JIS, and a byte that neither UTF-8 nor EUC-JP nor
// Shift-JIS reads.
const std::string kEucName = "\xA5\xC7\xA1\xBC\xA5\xBF-euc.bin";
const std::string kSjisName = "\x83\x66\x81\x5B\x83\x5E-sjis.bin";
const std::string kBadName = "bad-\xFF.bin";

// How each codeset shows the three names in the report, as UTF-8.
struct Shown {
  const char* euc;
  const char* sjis;
  const char* bad;
};

// nullptr for a codeset without expectations here.
const Shown* ShownIn(const std::string& codeset) {
  static const Shown kUtf8 = {"\uFFFD\u01E1\uFFFD\uFFFD\uFFFD-euc.bin",
                              "\uFFFDf\uFFFD[\uFFFD^-sjis.bin", "bad-\uFFFD.bin"};
  static const Shown kEucJp = {"データ-euc.bin", "\uFFFDf\uFFFD[\uFFFD^-sjis.bin",
                               "bad-\uFFFD.bin"};
  static const Shown kShiftJis = {"･ﾇ｡ｼ･ｿ-euc.bin", "データ-sjis.bin", "bad-\uFFFD.bin"};
  static const Shown kLatin1 = {"¥Ç¡¼¥¿-euc.bin", "\uFFFDf\uFFFD[\uFFFD^-sjis.bin", "bad-ÿ.bin"};
  if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") return &kUtf8;
  if (codeset == "EUC-JP") return &kEucJp;
  if (codeset == "SHIFT_JIS") return &kShiftJis;
  if (codeset == "ISO-8859-1") return &kLatin1;
  return nullptr;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

class LocaleNamesTest : public FormFixture {};

TEST_F(LocaleNamesTest, NamesShowInTheLocalesCodesetAndAreHashedAndSavedByTheirBytes) {
  const std::string& codeset = platform::SystemCodeset();
  const Shown* shown = ShownIn(codeset);
  if (shown == nullptr) GTEST_SKIP() << "no expected texts for the codeset " << codeset;
  std::cout << "[ CODESET  ] " << codeset << "\n";

  const std::pair<std::string, const char*> names[] = {
      {kEucName, shown->euc}, {kSjisName, shown->sjis}, {kBadName, shown->bad}};
  for (const auto& [name, text] : names) {
    SCOPED_TRACE(text);
    const std::string file = dir.Write(name, "abc");
    ASSERT_TRUE(DropFiles(form.Memo1, {file}));

    // The program's words read in every codeset; only the name's bytes depend on it.
    const std::vector<std::string> lines = ReportLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "・使用OS：" + form.GetOSDescription());
    EXPECT_EQ(lines[1], std::string("・ファイル名：") + text);
    EXPECT_EQ(lines[2], "・バージョン情報無し");
    EXPECT_EQ(lines[3], "・サイズ：3 byte");
    EXPECT_EQ(lines[4].rfind("・更新日付：", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], std::string("・ハッシュ値(MD5)：") + kAbcDigest);
    EXPECT_EQ(CurrentDigestPath, file);

    // The copied report is the one in the window.
    SetClipboardText("");
    Click(form.Button2);
    EXPECT_EQ(ClipboardText(), Joined(lines));

    // Saved beside the file under its own bytes, with those bytes in the line.
    Click(form.Button6);
    std::ifstream saved(file + ".md5", std::ios::binary);
    ASSERT_TRUE(saved.is_open());
    const std::string contents((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(contents, std::string(kAbcDigest) + " " + name + "\r\n");
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
