// Checksum lists: the lines that name a file, which file a name means, reading a list line by
// line within its bounds, the digest a list gives for one file, and the search of a file's
// folder for a list that names it.

#include "analysis/ChecksumList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SpecialFiles.h"
#include "TempDir.h"

namespace {

using analysis::FindListedDigest;
using analysis::ListedFile;
using analysis::ListedFileOf;
using analysis::ListLine;
using analysis::ListLineReader;
using analysis::MatchListedName;
using analysis::NameMatch;
using analysis::ParseListLine;
using analysis::ReadExpectedDigest;
using analysis::SearchChecksumLists;

const std::string kDigest = "0123456789abcdef0123456789abcdef";
const std::string kUpper = "0123456789ABCDEF0123456789ABCDEF";
const std::string kOther = "fedcba9876543210fedcba9876543210";
const std::string kThird = "00112233445566778899aabbccddeeff";
constexpr std::int64_t kMiB = std::int64_t{1} << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));  // the tests' names are ASCII
  if (!file) throw std::runtime_error("cannot open " + path);
  return file;
}

// A file of `zeros` zero bytes that the file system need not store, then `text`. The zeros are
// one long line without a digest, so `text` should begin with a line end.
std::string SparseThen(const TempDir& dir, const std::string& name, std::int64_t zeros,
                       const std::string& text) {
  const std::string path = dir.Write(name, "");
  std::filesystem::resize_file(PathOf(path), static_cast<std::uintmax_t>(zeros));
  std::fstream out(PathOf(path), std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(zeros);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

// ---- Lines that name a file ----------------------------------------------------------------

TEST(ChecksumListTest, LinesInBothFormsGiveTheirDigestAndTheNameAsBytes) {
  struct Case {
    const char* what;
    std::string line;
    std::optional<ListLine> parsed;
  };
  const Case cases[] = {
      {"md5sum, text mode", kDigest + "  a.iso", ListLine{kDigest, "a.iso"}},
      {"md5sum, binary marker", kDigest + " *a.iso", ListLine{kDigest, "a.iso"}},
      {"one space, as this program writes", kDigest + " a.iso", ListLine{kDigest, "a.iso"}},
      {"upper-case digest kept", kUpper + "  a.iso", ListLine{kUpper, "a.iso"}},
      {"spaces inside and after the name", kDigest + "  my disc.iso ",
       ListLine{kDigest, "my disc.iso "}},
      {"a name that begins with a space", kDigest + "   x", ListLine{kDigest, " x"}},
      {"a backslash is a name byte without the escape mark", kDigest + "  dir\\a.iso",
       ListLine{kDigest, "dir\\a.iso"}},
      {"folder part kept", kDigest + "  ./sub/a.iso", ListLine{kDigest, "./sub/a.iso"}},
      {"escaped name", "\\" + kDigest + "  a\\\\b\\nc\\rd", ListLine{kDigest, "a\\b\nc\rd"}},
      {"escaped name, binary marker", "\\" + kDigest + " *x\\ny", ListLine{kDigest, "x\ny"}},
      {"unknown escape", "\\" + kDigest + "  a\\tb", std::nullopt},
      {"escape mark at the end", "\\" + kDigest + "  ab\\", std::nullopt},
      {"tagged", "MD5 (a.iso) = " + kDigest, ListLine{kDigest, "a.iso"}},
      {"tagged, lower case", "md5 (a.iso) = " + kUpper, ListLine{kUpper, "a.iso"}},
      {"tagged, mixed case", "Md5 (a.iso) = " + kDigest, ListLine{kDigest, "a.iso"}},
      {"tagged, the name holds the tail", "MD5 (a) = b) = " + kDigest, ListLine{kDigest, "a) = b"}},
      {"tagged, escaped", "\\MD5 (a\\nb) = " + kDigest, ListLine{kDigest, "a\nb"}},
      {"tagged, empty name", "MD5 () = " + kDigest, std::nullopt},
      {"tagged, 33 digits", "MD5 (a.iso) = 0" + kDigest, std::nullopt},
      {"tagged, 31 digits", "MD5 (a.iso) = " + kDigest.substr(1), std::nullopt},
      {"tagged, another algorithm", "SHA1 (a.iso) = " + kDigest, std::nullopt},
      {"tagged without spaces", "MD5(a.iso)= " + kDigest, std::nullopt},
      {"digest alone", kDigest, std::nullopt},
      {"digest and separators only", kDigest + "  ", std::nullopt},
      {"digest and marker only", kDigest + " *", std::nullopt},
      {"40 digits", kDigest + "01234567  a.iso", std::nullopt},
      {"31 digits", kDigest.substr(1) + "  a.iso", std::nullopt},
      {"tab after the digest", kDigest + "\ta.iso", std::nullopt},
      {"comment", "# " + kDigest + "  a.iso", std::nullopt},
      {"blank", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = ParseListLine(c.line);
    ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->digest, c.parsed->digest);
    EXPECT_EQ(parsed->name, c.parsed->name);
  }
}

// ---- Which file a name means ---------------------------------------------------------------

TEST(ChecksumListTest, NamesAreTakenRelativeToTheListsFolder) {
  const ListedFile file{"/d/sub", "a.iso"};
  struct Case {
    const char* name;
    const char* list_folder;
    NameMatch match;
  };
  const Case cases[] = {
      {"a.iso", "/d/sub", NameMatch::kOwnPath},
      {"./a.iso", "/d/sub", NameMatch::kOwnPath},
      {"././a.iso", "/d/sub", NameMatch::kOwnPath},
      {"sub/a.iso", "/d", NameMatch::kOwnPath},
      {"./sub/a.iso", "/d", NameMatch::kOwnPath},
      {"sub//a.iso", "/d", NameMatch::kOwnPath},
      {"d/sub/a.iso", "/", NameMatch::kOwnPath},
      {"../sub/a.iso", "/d/other", NameMatch::kOwnPath},
      {"/d/sub/a.iso", "/elsewhere", NameMatch::kOwnPath},
      // Bytes are compared exactly.
      {"A.iso", "/d/sub", NameMatch::kNone},
      {"xa.iso", "/d/sub", NameMatch::kNone},
      {"a.iso ", "/d/sub", NameMatch::kNone},
      {"a.iso/", "/d/sub", NameMatch::kNone},
      // Another file of the same name.
      {"sub/a.iso", "/d/sub", NameMatch::kNone},
      {"other/a.iso", "/d", NameMatch::kNone},
      {"/e/a.iso", "/d/sub", NameMatch::kNone},
      // From a list in another folder, the bare name stands for the file too.
      {"a.iso", "/e", NameMatch::kBareName},
      {"./a.iso", "/d", NameMatch::kBareName},
      {"other/a.iso", "/e", NameMatch::kNone},
      {"/e/a.iso", "/e", NameMatch::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + c.list_folder);
    EXPECT_EQ(MatchListedName(c.name, c.list_folder, file), c.match);
  }
  EXPECT_EQ(MatchListedName("a.iso", "/", ListedFile{"/", "a.iso"}), NameMatch::kOwnPath);
  EXPECT_EQ(analysis::NormalFolder("/a/./b//c/../d/"), "/a/b/d");
  EXPECT_EQ(analysis::NormalFolder("/../.."), "/");
}

// ---- Reading line by line ------------------------------------------------------------------

std::vector<std::string> LinesOf(const std::string& path, std::int64_t& bytes_left,
                                 std::size_t line_limit = analysis::kListLineLimit) {
  const File file = Open(path);
  ListLineReader reader(file.get(), bytes_left, line_limit);
  std::vector<std::string> lines;
  while (const auto line = reader.Next()) lines.emplace_back(*line);
  return lines;
}

TEST(ChecksumListTest, ReaderGivesEachLineWithoutItsLineEnd) {
  struct Case {
    const char* what;
    std::string contents;
    std::vector<std::string> lines;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"last line without a line end", "a\nb", {"a", "b"}},
      {"blank lines kept for the caller", "\n\r\na\n", {"", "", "a"}},
      {"a lone CR is part of the line", "a\rb\n", {"a\rb"}},
      {"only one CR goes with the LF", "a\r\r\n", {"a\r"}},
      {"byte-order mark before the first line", bom + "a\n" + bom + "b\n", {"a", bom + "b"}},
      {"NUL bytes are line bytes", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"empty file", "", {}},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t bytes_left = kMiB;
    EXPECT_EQ(LinesOf(dir.Write("list", c.contents), bytes_left), c.lines);
    EXPECT_EQ(bytes_left, kMiB - static_cast<std::int64_t>(c.contents.size()));
  }
}

TEST(ChecksumListTest, ReaderSkipsOverlongLinesAndStopsWhereItsByteCountEnds) {
  const TempDir dir;
  // Lines across the reader's 64 KiB chunks: the limit holds wherever a line starts.
  const std::size_t limit = 100 * 1024;
  const std::string at_limit(limit, 'x');
  const std::string over_limit(limit + 1, 'y');
  const std::string path = dir.Write("list", "a\n" + over_limit + "\r\n" + at_limit + "\r\n" +
                                                 at_limit + "\n" + over_limit + "\nb");
  std::int64_t bytes_left = 10 * kMiB;
  EXPECT_EQ(LinesOf(path, bytes_left, limit),
            (std::vector<std::string>{"a", at_limit, at_limit, "b"}));

  // A budget that ends inside a line: that line is not given, and nothing past it is read.
  const std::string lines = dir.Write("lines", "one\ntwo\nthree\n");
  struct Case {
    std::int64_t budget;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{3, {}}, Case{4, {"one"}}, Case{7, {"one"}}, Case{8, {"one", "two"}},
                        Case{14, {"one", "two", "three"}}}) {
    SCOPED_TRACE(c.budget);
    std::int64_t left = c.budget;
    EXPECT_EQ(LinesOf(lines, left), c.lines);
    EXPECT_EQ(left, 0);
  }
  // A last line without a line end is whole only when the file ends before the budget does.
  const std::string unended = dir.Write("unended", "one\ntwo");
  for (const Case& c : {Case{7, {"one"}}, Case{8, {"one", "two"}}}) {
    SCOPED_TRACE(c.budget);
    std::int64_t left = c.budget;
    EXPECT_EQ(LinesOf(unended, left), c.lines);
  }
}

// ---- The digest a list gives for one file --------------------------------------------------

TEST(ChecksumListTest, ListGivesTheDigestOfTheLineThatNamesTheFile) {
  const ListedFile file{"/d", "a.iso"};
  struct Case {
    const char* what;
    std::string list;
    const char* list_folder;
    std::string digest;  // empty: none
  };
  const Case cases[] = {
      {"the file's line after another's", kOther + "  b.iso\n" + kDigest + "  a.iso\n", "/d",
       kDigest},
      {"binary marker, CR LF", kOther + " *b.iso\r\n" + kDigest + " *a.iso\r\n", "/d", kDigest},
      {"tagged, byte-order mark, comments and blank lines",
       "\xEF\xBB\xBF# made by hand\r\n\r\nMD5 (b.iso) = " + kOther +
           "\r\nMD5 (a.iso) = " + kDigest + "\r\n",
       "/d", kDigest},
      {"byte-order mark on the file's own line", "\xEF\xBB\xBF" + kDigest + "  a.iso\n", "/d",
       kDigest},
      {"escaped name", kOther + "  b.iso\n\\" + kDigest + "  a.iso\n", "/d", kDigest},
      {"./ before the name", kOther + "  ./b.iso\n" + kDigest + "  ./a.iso\n", "/d", kDigest},
      {"from the parent folder", kOther + "  e/a.iso\n" + kDigest + "  d/a.iso\n", "/", kDigest},
      {"listed twice: the first line wins", kDigest + "  a.iso\n" + kOther + "  a.iso\n", "/d",
       kDigest},
      {"last line without a line end", kOther + "  b.iso\n" + kDigest + "  a.iso", "/d", kDigest},
      {"only other files", kOther + "  b.iso\n" + kThird + "  sub/a.iso\n", "/d", ""},
      {"a name in another letter case", kDigest + "  A.ISO\n", "/d", ""},
      {"a line without its digest", kDigest.substr(1) + "  a.iso\n", "/d", ""},
      {"another folder: the bare name", kOther + "  b.iso\n" + kDigest + "  a.iso\n", "/e",
       kDigest},
      {"another folder: the own path wins over an earlier bare name",
       kOther + "  a.iso\n" + kDigest + "  ../d/a.iso\n", "/e", kDigest},
      {"another folder: a name in a subfolder is another file", kDigest + "  x/a.iso\n", "/e", ""},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const File list = Open(dir.Write("list", c.list));
    std::int64_t bytes_left = kMiB;
    const auto digest = FindListedDigest(list.get(), c.list_folder, file, bytes_left);
    EXPECT_EQ(digest.value_or(""), c.digest);
  }
}

TEST(ChecksumListTest, UnderWindowsNamesBackslashesSeparateAndLetterCaseDoesNotCount) {
  const ListedFile file{"/C:/d/sub", "a.iso"};
  struct Case {
    const char* what;
    std::string list;
    const char* list_folder;
    std::string windows_digest;  // empty: none
    std::string posix_digest;    // the same lines as bytes, compared exactly
  };
  const Case cases[] = {
      {"slashes", kDigest + "  sub/a.iso\n", "/C:/d", kDigest, kDigest},
      {"a backslash separates", kOther + "  other\\a.iso\n" + kDigest + "  sub\\a.iso\n", "/C:/d",
       kDigest, ""},
      {"up and down with backslashes", kDigest + "  ..\\sub\\a.iso\n", "/C:/d/x", kDigest, ""},
      {"an absolute name with its drive", kDigest + "  C:\\d\\sub\\a.iso\n", "/C:/e", kDigest, ""},
      {"the name in another letter case", kDigest + "  A.ISO\n", "/C:/d/sub", kDigest, ""},
      {"the folder in another letter case", kDigest + "  SUB/a.iso\n", "/c:/D", kDigest, ""},
      {"tagged", "MD5 (SUB\\A.Iso) = " + kDigest + "\n", "/C:/d", kDigest, ""},
      {"another file still", kDigest + "  sub\\b.iso\n", "/C:/d", "", ""},
  };
  const TempDir dir;
  const std::string path = dir.File("list");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("list", c.list);
    std::int64_t bytes_left = kMiB;
    EXPECT_EQ(FindListedDigest(Open(path).get(), c.list_folder, file, bytes_left,
                               analysis::kListLineLimit, platform::WindowsPathSyntax())
                  .value_or(""),
              c.windows_digest);
    bytes_left = kMiB;
    EXPECT_EQ(FindListedDigest(Open(path).get(), c.list_folder, file, bytes_left).value_or(""),
              c.posix_digest);
  }
  // Only ASCII letters fold: "\xC3\x84.iso" (capital A umlaut) is not a file "\xC3\xA4.iso".
  dir.Write("list", kDigest + "  \xC3\x84.iso\n");
  std::int64_t bytes_left = kMiB;
  EXPECT_FALSE(FindListedDigest(Open(path).get(), "/C:/d", ListedFile{"/C:/d", "\xC3\xA4.iso"},
                                bytes_left, analysis::kListLineLimit,
                                platform::WindowsPathSyntax()));
}

TEST(ChecksumListTest, DroppedListGivesTheFilesLineElseItsFirstLine) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  std::filesystem::create_directory(dir.File("lists"));
  struct Case {
    const char* what;
    std::string name;
    std::string contents;
    std::string listed;  // the file whose line is wanted, or none
    std::string digest;
  };
  const Case cases[] = {
      {"same folder", "MD5SUMS", kOther + "  b.iso\n" + kDigest + "  a.iso\n", file, kDigest},
      {"another folder, bare name", "lists/all.md5", kOther + "  b.iso\n" + kDigest + "  a.iso\n",
       file, kDigest},
      {"another folder, relative path", "lists/all.md5",
       kOther + "  a.iso\n" + kDigest + "  ../a.iso\n", file, kDigest},
      {"no line for the file: the first line", "MD5SUMS", kOther + "  b.iso\n" + kThird + "  c\n",
       file, kOther},
      {"no file hashed: the first line", "MD5SUMS", kOther + "  b.iso\n" + kDigest + "  a.iso\n",
       "", kOther},
      {"tagged first line", "MD5SUMS", "MD5 (b.iso) = " + kOther + "\n", file, kOther},
      {"nothing usable", "MD5SUMS", "# nothing\n" + kDigest + "  b.iso\n", file, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadExpectedDigest(dir.Write(c.name, c.contents), c.listed), c.digest);
  }
  EXPECT_EQ(ReadExpectedDigest(dir.File("missing.md5"), file), "");
  std::filesystem::create_directory(dir.File("folder.md5"));
  EXPECT_EQ(ReadExpectedDigest(dir.File("folder.md5"), file), "");
  ASSERT_TRUE(PutFifoWhereTheSystemHasThem(dir.File("fifo.md5")));
  EXPECT_EQ(ReadExpectedDigest(dir.File("fifo.md5"), file), "");  // would block if opened
}

TEST(ChecksumListTest, DroppedListIsReadNoFurtherThan64MiB) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  const std::string line = "\n" + kDigest + "  a.iso\n";
  const auto zeros_before = [&](std::int64_t end) {
    return end - static_cast<std::int64_t>(line.size());
  };
  // The line's end is the list's last byte that may be read: found. One byte later: not found,
  // and the first line (the zeros) gives nothing.
  EXPECT_EQ(ReadExpectedDigest(SparseThen(dir, "MD5SUMS", zeros_before(64 * kMiB), line), file),
            kDigest);
  EXPECT_EQ(ReadExpectedDigest(SparseThen(dir, "MD5SUMS", zeros_before(64 * kMiB + 1), line), file),
            "");
}

// ---- Searching the file's folder -----------------------------------------------------------

std::string ListFor(const std::string& digest, const std::string& name) {
  return kThird + "  other.iso\n" + digest + "  " + name + "\n";
}

TEST(ChecksumListTest, SearchOpensAtMost64Lists) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  // 63 regular lists that name other files, then the file's own list as the 64th.
  dir.Write("MD5SUMS", ListFor(kOther, "b.iso"));
  for (int i = 0; i < 62; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "l%02d.md5", i);
    dir.Write(name, ListFor(kOther, "b.iso"));
  }
  dir.Write("own.md5", ListFor(kDigest, "a.iso"));
  // Folders and FIFOs ahead of it are not opened and take no place.
  std::filesystem::create_directory(dir.File("f0.md5"));
  ASSERT_TRUE(PutFifoWhereTheSystemHasThem(dir.File("f1.md5")));
  const auto found = SearchChecksumLists(file);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->digest, kDigest);

  // One more regular list ahead of it makes it the 65th: not opened.
  dir.Write("k.md5", ListFor(kOther, "b.iso"));
  EXPECT_FALSE(SearchChecksumLists(file).has_value());
}

TEST(ChecksumListTest, SearchReadsAtMost64MiBFromAllItsLists) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  const std::int64_t first = 40 * kMiB;
  SparseThen(dir, "MD5SUMS", first - 1, "\n");  // names nothing
  const std::string line = "\n" + kDigest + "  a.iso\n";
  const std::int64_t rest = 64 * kMiB - first - static_cast<std::int64_t>(line.size());
  SparseThen(dir, "md5sum.txt", rest, line);
  const auto found = SearchChecksumLists(file);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->list, dir.File("md5sum.txt"));

  SparseThen(dir, "md5sum.txt", rest + 1, line);  // its line ends one byte beyond
  EXPECT_FALSE(SearchChecksumLists(file).has_value());
  // The bound is on the whole search: without the first list the same file is read far enough.
  std::filesystem::remove(dir.File("MD5SUMS"));
  EXPECT_TRUE(SearchChecksumLists(file).has_value());
}

}  // namespace
