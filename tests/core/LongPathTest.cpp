// Long path names: with a directory lookup of our own (so that the Windows cases of drives,
// short aliases and Shift-JIS names run anywhere) and on the real file system.

#include "analysis/LongPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "LongPathOnDisk.h"
#include "TempDir.h"
#include "platform/FileSystem.h"

namespace {

using analysis::ExpandLongPathName;
using analysis::PathEnvironment;
using text::LeadByteSet;

// A directory lookup that answers from a table of searched path → stored name, and records
// what was searched.
struct FakeDirectories {
  // Keys are whole path prefixes spelled exactly as the source spells them, separators included,
  // while each value is just the stored name of the last component. For "c:\progra~1" the value is
  // "Tool Folder", with no drive in front.
  std::map<std::string, std::string> stored;
  // Grows across calls in search order, so a test that reuses the object for a second conversion
  // must clear it first.
  std::vector<std::string> searched;

  // The returned environment holds a pointer to this object, so the object has to outlive it and
  // stay where it is. Each call hands out a new lookup over the same table and the same record.
  PathEnvironment Environment(platform::PathSyntax syntax = platform::WindowsPathSyntax(),
                              LeadByteSet lead_bytes = {}, std::size_t limit = 259) {
    auto lookup = [this](const std::string& path) -> std::optional<std::string> {
      // Recorded before the table is consulted, so searches that find nothing show up too.
      searched.push_back(path);
      const auto found = stored.find(path);
      // The match is byte for byte, even under Windows syntax. A conversion that changed case or
      // separators before searching would miss its entry and fail the test.
      if (found == stored.end()) return std::nullopt;
      return found->second;
    };
    return PathEnvironment{lookup, syntax, lead_bytes, limit};
  }
};

constexpr platform::PathSyntax kWindows = platform::WindowsPathSyntax();

// Shift-JIS: 0x95 0x5C is a character whose second byte is a backslash; 0x8E 0xA6 another.
const std::string kSjisShort = "\x95\x5C";
// Begins with the same character as kSjisShort, so a result cut at the 0x5C byte would differ from
// the expected one.
const std::string kSjisLong = "\x95\x5C\x8E\xA6";

// One conversion. The table must list every prefix the conversion is meant to find, because a
// missing entry is how a case says that nothing exists there.
struct ExpandCase {
  const char* what;
  std::string source;
  std::map<std::string, std::string> stored;
  std::optional<std::string> expected;  // nullopt: the conversion fails
  // Selects the Shift-JIS lead bytes. Otherwise the set is empty and every 0x5C byte counts as a
  // separator under Windows syntax.
  bool cp932 = false;
  bool posix = false;
};

// Traced for the first case: the whole path yields "Setup Program.exe", "c:\progra~1" yields "Tool
// Folder", and "c:" before the first separator is copied without a search, giving "c:\Tool
// Folder\Setup Program.exe". With no separator at all, the lookup must still succeed but its name
// is not used: "readme.txt" stays lower case although "ReadMe.txt" is stored.
const ExpandCase kCases[] = {
    {"short aliases replaced, a lower-case drive kept as passed",
     "c:\\progra~1\\setup~1.exe",
     {{"c:\\progra~1\\setup~1.exe", "Setup Program.exe"}, {"c:\\progra~1", "Tool Folder"}},
     "c:\\Tool Folder\\Setup Program.exe"},
    {"a path already in long form comes back unchanged",
     "C:\\Tool Folder\\Setup.exe",
     {{"C:\\Tool Folder\\Setup.exe", "Setup.exe"}, {"C:\\Tool Folder", "Tool Folder"}},
     "C:\\Tool Folder\\Setup.exe"},
    {"letter case as stored",
     "C:\\TOOLS\\README.TXT",
     {{"C:\\TOOLS\\README.TXT", "ReadMe.txt"}, {"C:\\TOOLS", "Tools"}},
     "C:\\Tools\\ReadMe.txt"},
    {"a file under the drive's root",
     "D:\\SETUP~1.EXE",
     {{"D:\\SETUP~1.EXE", "Setup Program.exe"}},
     "D:\\Setup Program.exe"},
    {"no separator: the path and one separator",
     "readme.txt",
     {{"readme.txt", "ReadMe.txt"}},
     "readme.txt\\"},
    {"no separator and nothing there", "readme.txt", {}, std::nullopt},
    {"relative: the first folder stays, the file is replaced",
     "folder\\file~1.txt",
     {{"folder\\file~1.txt", "File Name.txt"}},
     "folder\\File Name.txt"},
    {"a leading separator without drive is kept",
     "\\progra~1\\setup~1.exe",
     {{"\\progra~1\\setup~1.exe", "Setup Program.exe"}, {"\\progra~1", "Tool Folder"}},
     "\\Tool Folder\\Setup Program.exe"},
    {"a double-byte character ending in 0x5C is not cut",
     "C:\\" + kSjisShort + "\\file.txt",
     {{"C:\\" + kSjisShort + "\\file.txt", "File.txt"}, {"C:\\" + kSjisShort, kSjisLong}},
     "C:\\" + kSjisLong + "\\File.txt",
     true},
    {"a double-byte file name ending in 0x5C",
     "C:\\dir\\" + kSjisShort,
     {{"C:\\dir\\" + kSjisShort, kSjisLong}, {"C:\\dir", "Dir"}},
     "C:\\Dir\\" + kSjisLong,
     true},
    {"the whole path names nothing",
     "c:\\progra~1\\missing.exe",
     {{"c:\\progra~1", "Tool Folder"}},
     std::nullopt},
    {"a folder on the way names nothing",
     "c:\\missing\\setup.exe",
     {{"c:\\missing\\setup.exe", "Setup.exe"}},
     std::nullopt},
    {"'/' separates on Windows too; the result uses '\\'",
     "c:/progra~1/setup~1.exe",
     {{"c:/progra~1/setup~1.exe", "Setup Program.exe"}, {"c:/progra~1", "Tool Folder"}},
     "c:\\Tool Folder\\Setup Program.exe"},
    {"POSIX: '\\' and ':' are name bytes",
     "/data/a\\b:c",
     {{"/data/a\\b:c", "A\\B:C"}, {"/data", "Data"}},
     "/Data/A\\B:C",
     false,
     true},
    {"POSIX: an empty component names nothing",
     "/data//file",
     {{"/data//file", "File"}},
     std::nullopt,
     false,
     true},
};

TEST(LongPathTest, RebuildsEveryComponentAfterTheFirstSeparator) {
  for (const ExpandCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // A fresh table per case, so no entry carries over from the one before.
    FakeDirectories directories{c.stored, {}};
    const PathEnvironment environment = directories.Environment(
        c.posix ? platform::PosixPathSyntax() : platform::WindowsPathSyntax(),
        c.cp932 ? LeadByteSet::Cp932() : LeadByteSet{});
    // A marker that no case expects as a result, which shows whether a failed conversion wrote to
    // dest.
    std::string dest = "untouched";
    const bool converted = ExpandLongPathName(c.source, dest, 512, environment);
    EXPECT_EQ(converted, c.expected.has_value());
    EXPECT_EQ(dest, c.expected.value_or("untouched"));
  }
}

TEST(LongPathTest, SearchesTheWholePathThenEachShorterOneWithASeparator) {
  FakeDirectories directories{{{"c:\\progra~1\\sub\\setup~1.exe", "Setup.exe"},
                               {"c:\\progra~1\\sub", "Sub"},
                               {"c:\\progra~1", "Tool Folder"}},
                              {}};
  std::string dest;
  ASSERT_TRUE(
      ExpandLongPathName("c:\\progra~1\\sub\\setup~1.exe", dest, 512, directories.Environment()));
  // The order matters as well as the content: longest prefix first, and "c:" alone is not
  // searched.
  EXPECT_EQ(directories.searched, (std::vector<std::string>{"c:\\progra~1\\sub\\setup~1.exe",
                                                            "c:\\progra~1\\sub", "c:\\progra~1"}));

  // Without the double-byte set the trail byte 0x5C is taken for a separator: another search.
  FakeDirectories sjis{{{"C:\\" + kSjisShort + "\\f", "F"}, {"C:\\" + kSjisShort, kSjisLong}}, {}};
  // The whole path and "C:\" plus both bytes are found, but the next cut falls inside the
  // character. That leaves "C:\" plus 0x95, which is not in the table, so the conversion stops
  // there.
  EXPECT_FALSE(ExpandLongPathName("C:\\" + kSjisShort + "\\f", dest, 512, sjis.Environment()));
  EXPECT_EQ(sjis.searched.back(), "C:\\\x95");
}

TEST(LongPathTest, CapacityMustHoldTheResultAndItsTerminator) {
  FakeDirectories directories{
      {{"c:\\progra~1\\setup~1.exe", "Setup Program.exe"}, {"c:\\progra~1", "Tool Folder"}}, {}};
  const std::string expected = "c:\\Tool Folder\\Setup Program.exe";
  std::string dest = "untouched";
  // The result is 32 bytes, so a capacity of 32 leaves no room for the terminator and 33 is the
  // smallest that works.
  EXPECT_FALSE(ExpandLongPathName("c:\\progra~1\\setup~1.exe", dest, expected.size(),
                                  directories.Environment()));
  EXPECT_EQ(dest, "untouched");
  EXPECT_TRUE(ExpandLongPathName("c:\\progra~1\\setup~1.exe", dest, expected.size() + 1,
                                 directories.Environment()));
  EXPECT_EQ(dest, expected);
}

TEST(LongPathTest, WorkLongerThanThePathLimitFailsInsteadOfBeingCut) {
  // Source: at the limit it is searched, one byte more fails before any search.
  const std::string at_limit = "c:\\" + std::string(17, 'a');  // 20 bytes
  FakeDirectories source{{{at_limit, "A"}}, {}};
  std::string dest;
  EXPECT_TRUE(ExpandLongPathName(at_limit, dest, 512, source.Environment(kWindows, {}, 20)));
  EXPECT_EQ(dest, "c:\\A");
  // Drops the search made by the successful call, so the check below sees only the 21-byte source.
  source.searched.clear();
  EXPECT_FALSE(ExpandLongPathName(at_limit + "a", dest, 512, source.Environment(kWindows, {}, 20)));
  EXPECT_TRUE(source.searched.empty());

  // Composed results: "c:\" + 10 + "\" + 10 bytes = 24.
  FakeDirectories grown{{{"c:\\a~1\\b~1", std::string(10, 'B')}, {"c:\\a~1", std::string(10, 'A')}},
                        {}};
  // The source is only 10 bytes, so it passes either limit and the failure comes from the growing
  // result. The two names with their separators take 22 bytes, which is over 21; 23 holds those
  // but not the "c:" in front.
  for (const std::size_t limit : {std::size_t{21}, std::size_t{23}}) {
    dest = "untouched";
    EXPECT_FALSE(
        ExpandLongPathName("c:\\a~1\\b~1", dest, 512, grown.Environment(kWindows, {}, limit)))
        << limit;
    EXPECT_EQ(dest, "untouched");
  }
  EXPECT_TRUE(ExpandLongPathName("c:\\a~1\\b~1", dest, 512, grown.Environment(kWindows, {}, 24)));
  EXPECT_EQ(dest.size(), 24u);

  // A single long name longer than the limit.
  FakeDirectories huge{{{"c:\\x", std::string(30, 'X')}}, {}};
  // The 4-byte source is within the limit of 20, so the 30-byte name found for it is what fails.
  EXPECT_FALSE(ExpandLongPathName("c:\\x", dest, 512, huge.Environment(kWindows, {}, 20)));
}

TEST(LongPathTest, APathWithANulByteNamesNothing) {
  // The explicit length of 6 keeps the bytes after the NUL. Both the full string and the part
  // before the NUL are in the table, so neither a complete nor a shortened search could explain
  // the failure.
  FakeDirectories directories{{{std::string("c:\\a\0b", 6), "A"}, {"c:\\a", "A"}}, {}};
  std::string dest = "untouched";
  EXPECT_FALSE(
      ExpandLongPathName(std::string("c:\\a\0b", 6), dest, 512, directories.Environment()));
  EXPECT_EQ(dest, "untouched");
}

// --- On the real file system ----------------------------------------------------------------

TEST_F(LongPathOnDiskTest, RelativePathsKeepTheirFirstComponent) {
  // Relative paths resolve against the current directory. This local is destroyed before the
  // fixture's members, so the process has left the temporary folder by the time dir goes.
  const CurrentDirectory inside(dir.path());
  std::string dest;
  // Rebuilt with the system's separator.
  const std::string separator(1, platform::NativePathSyntax().separator);
  EXPECT_TRUE(ExpandLongPathName("Folder/File Name.txt", dest, capacity));
  EXPECT_EQ(dest, "Folder" + separator + "File Name.txt");
  // A lone component has nothing after a first separator to rebuild, so it comes back with a
  // separator added, as in the table case for "readme.txt".
  EXPECT_TRUE(ExpandLongPathName("Folder", dest, capacity));
  EXPECT_EQ(dest, "Folder" + separator);
  EXPECT_FALSE(platform::FileExists(dest));  // so the caller goes on with the path it had
}

TEST_F(LongPathOnDiskTest, PathsThatNameNothingFailAndLeaveDestAlone) {
  const std::string root = BytesOf(dir.path());
  // Over the limit by the length of root plus one for the slash, whatever the limit is on this
  // system.
  const std::string too_long = root + "/" + std::string(platform::MaxPathLength(), 'a');
  for (const std::string& path : {root + "/Folder/missing.txt", root + "/missing/File Name.txt",
                                  root + "/Folder/", std::string("/"), std::string(""), too_long}) {
    // Cut to 80 bytes so that the overlong path does not flood the failure message.
    SCOPED_TRACE(path.substr(0, 80));
    std::string dest = "untouched";
    EXPECT_FALSE(ExpandLongPathName(path, dest, capacity));
    EXPECT_EQ(dest, "untouched");
  }
  // A capacity smaller than the result fails too.
  std::string dest = "untouched";
  // A path already in long form gives a result as long as itself, so this capacity is one byte
  // short once the terminator is counted.
  EXPECT_FALSE(ExpandLongPathName(file, dest, file.size()));
  EXPECT_EQ(dest, "untouched");
}

}  // namespace
