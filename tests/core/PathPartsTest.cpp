// Splitting paths into drive, folder, base name and extension, byte-wise and double-byte aware;
// and the folder of a path as the systems' own calls take it.

#include "analysis/PathParts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/PathSyntax.h"

namespace {

using analysis::FileNamePart;
using analysis::FindLastCharMB;
using analysis::SplitPath;
using platform::PosixPathSyntax;
using platform::WindowsPathSyntax;
using text::LeadByteSet;

// Cuts paths into parts under two independent settings: the path syntax, which decides the
// separators and whether there is a drive, and the set of lead bytes, which decides which bytes
// are the second half of a character. Table rows choose both settings for SplitPath; the later
// tests check the final component, the search for a character and the lead-byte set by themselves.
struct SplitCase {
  const char* path;
  bool windows;
  bool cp932;
  const char* drive;
  const char* directory;
  const char* base_name;
  const char* extension;
};

// The last dot after the last separator starts the extension, and the dot belongs to it:
// archive.tar.gz gives archive.tar and .gz, .hidden is all extension with an empty base name, and
// the dot in dir.d/file does not count. The directory keeps its final separator.
const SplitCase kSplitCases[] = {
    {"D:\\dist\\archive.tar.gz", true, false, "D:", "\\dist\\", "archive.tar", ".gz"},
    {"D:archive", true, false, "D:", "", "archive", ""},
    {"dir/sub\\name.txt", true, false, "", "dir/sub\\", "name", ".txt"},
    {"/home/u/archive.tar.gz", false, false, "", "/home/u/", "archive.tar", ".gz"},
    // On POSIX '\' and ':' are name bytes and there is no drive.
    {"/data/a\\b:c.iso", false, false, "", "/data/", "a\\b:c", ".iso"},
    {"D:/x", false, false, "", "D:/", "x", ""},
    {"noext", false, false, "", "", "noext", ""},
    {".hidden", false, false, "", "", "", ".hidden"},
    {"dir.d/file", false, false, "", "dir.d/", "file", ""},
    {"dir/", false, false, "", "dir/", "", ""},
    {"", false, false, "", "", "", ""},
    // Shift-JIS 0x95 0x5C ("表") ends in a backslash byte that is no separator.
    {"C:\\\x95\x5C\\a\x95\x5C.txt", true, true, "C:", "\\\x95\x5C\\", "a\x95\x5C", ".txt"},
    // Without the double-byte set the same byte is a separator.
    {"C:\\\x95\x5C\\a.txt", true, false, "C:", "\\\x95\x5C\\", "a", ".txt"},
};

TEST(PathPartsTest, SplitsIntoFourPartsThatJoinBackToThePath) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.path);
    const auto parts = SplitPath(c.path, c.windows ? WindowsPathSyntax() : PosixPathSyntax(),
                                 c.cp932 ? LeadByteSet::Cp932() : LeadByteSet{});
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.base_name, c.base_name);
    EXPECT_EQ(parts.extension, c.extension);
    // No byte may be lost or doubled, so separators, the drive colon and the dot must each sit in
    // exactly one part.
    EXPECT_EQ(parts.drive + parts.directory + parts.base_name + parts.extension, c.path);
  }
}

TEST(PathPartsTest, FileNameIsTheFinalComponent) {
  EXPECT_EQ(FileNamePart("/a/b/c.iso", PosixPathSyntax(), {}), "c.iso");
  EXPECT_EQ(FileNamePart("/a/b\\c.iso", PosixPathSyntax(), {}), "b\\c.iso");
  EXPECT_EQ(FileNamePart("C:\\a\\c.iso", WindowsPathSyntax(), {}), "c.iso");
  // With no separator after the drive, the name still starts behind the colon.
  EXPECT_EQ(FileNamePart("C:c.iso", WindowsPathSyntax(), {}), "c.iso");
  EXPECT_EQ(FileNamePart("plain", PosixPathSyntax(), {}), "plain");
}

TEST(PathSyntaxTest, FolderOfAPathEndsAfterItsLastSeparatorOrItsDrive) {
  const struct {
    const char* path;
    bool windows;
    const char* folder;
  } cases[] = {
      {"/home/u/archive.iso", false, "/home/u/"},
      {"/archive.iso", false, "/"},
      {"archive.iso", false, ""},
      {"dir/", false, "dir/"},
      {"a\\b", false, ""},       // '\' is a name byte on POSIX
      {"C:archive", false, ""},  // and so is ':'
      {"D:\\dist\\archive.iso", true, "D:\\dist\\"},
      {"dir/sub\\name", true, "dir/sub\\"},
      {"C:archive", true, "C:"},
      {"C:", true, "C:"},
      {"archive", true, ""},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    const platform::PathSyntax syntax = c.windows ? WindowsPathSyntax() : PosixPathSyntax();
    EXPECT_EQ(platform::FolderOf(std::string_view(c.path), syntax), c.folder) << c.path;
    EXPECT_EQ(platform::NameStart(std::string_view(c.path), syntax),
              std::string_view(c.folder).size())
        << c.path;
  }
  // UTF-16: a unit whose low byte is a slash's or a backslash's (U+012F, U+015C) separates nothing.
  EXPECT_EQ(platform::FolderOf(std::wstring_view(L"D:\\a\u012Fb\u015Cc"), WindowsPathSyntax()),
            L"D:\\");
  EXPECT_EQ(platform::FolderOf(std::wstring_view(L"\\\\?\\C:\\x\\y"), WindowsPathSyntax()),
            L"\\\\?\\C:\\x\\");
}

TEST(PathPartsTest, FindLastCharSkipsSecondBytesAndStopsAtALoneLeadByte) {
  const LeadByteSet cp932 = LeadByteSet::Cp932();
  EXPECT_FALSE(FindLastCharMB("", '\\', cp932).has_value());
  EXPECT_EQ(FindLastCharMB("a\\b\\c", '\\', cp932), 3u);
  // The bytes are a, backslash, 0x95, 0x5C. Index 3 is the second half of a character, so the
  // answer is the backslash at index 1; with the empty set below, index 3 counts.
  EXPECT_EQ(FindLastCharMB("a\\\x95\x5C", '\\', cp932), 1u);
  EXPECT_EQ(FindLastCharMB("a\\\x95\x5C", '\\', LeadByteSet{}), 3u);
  // A lone lead byte at the end: the scan stops there.
  EXPECT_EQ(FindLastCharMB("a\\b\x95", '\\', cp932), 1u);
  // Text ends at its first NUL byte.
  EXPECT_EQ(FindLastCharMB(std::string_view("a\\b\0\\", 5), '\\', cp932), 1u);
}

TEST(PathPartsTest, LeadByteSetFollowsTheLocaleCodeset) {
  for (const char* name : {"SHIFT_JIS", "Shift-JIS", "CP932", "WINDOWS-31J", "sjis"})
    EXPECT_TRUE(LeadByteSet::ForCodeset(name).Contains(static_cast<unsigned char>(0x81))) << name;
  // EUC-JP also has double-byte characters, yet it gets an empty set like the single-byte names
  // and UTF-8.
  for (const char* name : {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968", "EUC-JP", ""})
    EXPECT_TRUE(LeadByteSet::ForCodeset(name).Empty()) << name;
  const LeadByteSet cp932 = LeadByteSet::Cp932();
  // The checks sit on the edges of the lead-byte ranges: 0x9F ends the first, 0xE0 to 0xFC is the
  // second, and 0x80, 0xA0 and 0xFD lie just outside.
  EXPECT_TRUE(cp932.Contains(static_cast<unsigned char>(0x9F)));
  EXPECT_TRUE(cp932.Contains(static_cast<unsigned char>(0xE0)));
  EXPECT_TRUE(cp932.Contains(static_cast<unsigned char>(0xFC)));
  EXPECT_FALSE(cp932.Contains(static_cast<unsigned char>(0x80)));
  EXPECT_FALSE(cp932.Contains(static_cast<unsigned char>(0xA0)));
  EXPECT_FALSE(cp932.Contains(static_cast<unsigned char>(0xFD)));
}

}  // namespace
