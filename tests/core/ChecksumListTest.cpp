// Checksum lists: the lines that name a file, which file a name means, reading a list line by
// line within its bounds, the digest a list gives for one file, and the search of a file's
// folder for a list that names it.

#include "analysis/ChecksumList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "NonRegularEntries.h"
#include "SampleDigests.h"
#include "TempDir.h"
#include "formats/ChecksumLine.h"
#include "formats/ListLineReader.h"
#include "platform/PathSyntax.h"

namespace {

using analysis::FindListedDigest;
using analysis::ListedFile;
using analysis::ListedFileOf;
using analysis::MatchListedName;
using analysis::NameMatch;
using analysis::ReadExpectedDigest;
using analysis::SearchChecksumLists;
using formats::ListLine;
using formats::ListLineReader;
using formats::ParseListLine;

// The unit of the byte budgets and of the large files below. It is 64 bits wide, as file offsets
// and budgets are, so that products such as 64 * kMiB keep that width.
constexpr std::int64_t kMiB = std::int64_t{1} << 20;

struct FileCloser {
  // unique_ptr does not call its deleter for a null pointer, so fclose gets an open file here.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& path) {
  // Binary mode keeps the C library from translating CR LF where it does so for text files; the
  // line-end cases and the byte counts need the bytes as written.
  File file(std::fopen(path.c_str(), "rb"));  // the tests' names are ASCII
  // An exception ends the test with the path in its message, where a null pointer would go on into
  // the reader.
  if (!file) throw std::runtime_error("cannot open " + path);
  return file;
}

// A file of `zeros` zero bytes that the file system need not store, then `text`. The zeros are
// one long line without a digest, so `text` should begin with a line end.
std::string SparseThen(const TempDir& dir, const std::string& name, std::int64_t zeros,
                       const std::string& text) {
  // Starts from an empty file, which resize_file then extends; the added range reads as zeros. The
  // finished file is zeros + text.size() bytes long, a sum the tests of the 64 MiB bound rely on
  // to the byte.
  const std::string path = dir.Write(name, "");
  std::filesystem::resize_file(PathOf(path), static_cast<std::uintmax_t>(zeros));
  // Opened for reading and writing because an output stream opened with out alone truncates the
  // file, which would lose the zeros just added.
  std::fstream out(PathOf(path), std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(zeros);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The write may still sit in the stream's buffer, so a failure can show first at the flush. The
  // check also catches a failed open, seek or write, since those leave the stream in a failed
  // state.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

// ---- Lines that name a file ----------------------------------------------------------------

// A list line and what it gives: its digest and name, or none.
struct LineCase {
  const char* what;
  std::string line;
  // nullopt means that the line must be refused as a whole, not that its digest or name is empty.
  std::optional<ListLine> parsed;
};

// Takes the table by reference to an array so that its length is deduced and a new row needs no
// count. It returns void because the ASSERT below leaves the function with a plain return.
template <std::size_t N>
void ExpectLinesParsedAs(const LineCase (&cases)[N]) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = ParseListLine(c.line);
    // Must come before the digest and name are compared: once both sides agree on having a value,
    // c.parsed can be dereferenced whenever parsed can. A mismatch ends the table here, so the
    // rows after it are not run.
    ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->digest, c.parsed->digest);
    EXPECT_EQ(parsed->name, c.parsed->name);
  }
}

// After the digest comes one space, then at most one more space or an asterisk, and the rest is
// the name: of three spaces before "x" two are separators and the third belongs to the name. A
// leading backslash turns on the escapes for backslash, LF and CR; another escape, or a lone
// backslash at the end, refuses the line. In the tagged form the digest is split off at the last
// ") = ", so "MD5 (a) = b) = ..." names "a) = b".
TEST(ChecksumListTest, LinesInBothFormsGiveTheirDigestAndTheNameAsBytes) {
  const LineCase cases[] = {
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
      {"40 digits: a SHA-1 line", kDigest + "01234567  a.iso",
       ListLine{kDigest + "01234567", "a.iso"}},
      {"31 digits", kDigest.substr(1) + "  a.iso", std::nullopt},
      {"tab after the digest", kDigest + "\ta.iso", std::nullopt},
      {"comment", "# " + kDigest + "  a.iso", std::nullopt},
      {"blank", "", std::nullopt},
  };
  ExpectLinesParsedAs(cases);
}

// The lengths are what matters: 32 + 8 = 40 digits here, 32 + 32 = 64 for kSha256 and 64 + 32 + 32
// = 128 for kSha512. These strings are built at start-up in the order of their definitions, so
// they must stay below the constants they are joined from.
const std::string kSha1 = kDigest + "01234567";
const std::string kSha256 = kDigest + kOther;
const std::string kSha512 = kSha256 + kThird + kUpper;

// Without a tag the digest's length alone decides: 40, 64 and 128 digits are taken, and one digit
// more or less is refused. With a tag the length must also be that of the named algorithm, so a
// valid 64-digit digest after "SHA1" gives nothing. The 96 digits of the SHA-384 row are refused
// although the line is well formed.
TEST(ChecksumListTest, ShaLinesInEveryFormGiveTheirDigest) {
  const LineCase cases[] = {
      {"sha1sum", kSha1 + "  a.iso", ListLine{kSha1, "a.iso"}},
      {"sha256sum, binary marker", kSha256 + " *a.iso", ListLine{kSha256, "a.iso"}},
      {"sha512sum, one space", kSha512 + " a.iso", ListLine{kSha512, "a.iso"}},
      {"sha256sum, escaped name", "\\" + kSha256 + "  a\\nb", ListLine{kSha256, "a\nb"}},
      {"tagged SHA1", "SHA1 (a.iso) = " + kSha1, ListLine{kSha1, "a.iso"}},
      {"tagged SHA256", "SHA256 (a.iso) = " + kSha256, ListLine{kSha256, "a.iso"}},
      {"tagged SHA512", "SHA512 (a.iso) = " + kSha512, ListLine{kSha512, "a.iso"}},
      {"tagged, lower case", "sha256 (a b.iso) = " + kSha256, ListLine{kSha256, "a b.iso"}},
      {"tagged, escaped", "\\SHA256 (a\\\\b) = " + kSha256, ListLine{kSha256, "a\\b"}},
      {"OpenSSL's SHA2-256", "SHA2-256(a.iso)= " + kSha256, ListLine{kSha256, "a.iso"}},
      {"OpenSSL's SHA2-512", "SHA2-512(a.iso)= " + kSha512, ListLine{kSha512, "a.iso"}},
      {"OpenSSL's SHA256", "SHA256(a.iso)= " + kSha256, ListLine{kSha256, "a.iso"}},
      {"OpenSSL's SHA1, the name holds the tail", "SHA1(a)= b)= " + kSha1,
       ListLine{kSha1, "a)= b"}},
      // A tag stands for the length of its digest.
      {"SHA1 tag, 64 digits", "SHA1 (a.iso) = " + kSha256, std::nullopt},
      {"SHA256 tag, 40 digits", "SHA256 (a.iso) = " + kSha1, std::nullopt},
      {"SHA512 tag, 64 digits", "SHA512 (a.iso) = " + kSha256, std::nullopt},
      {"MD5 tag, 64 digits", "MD5 (a.iso) = " + kSha256, std::nullopt},
      {"SHA2-256 tag, 128 digits", "SHA2-256(a.iso)= " + kSha512, std::nullopt},
      {"SHA256 tag, 65 digits", "SHA256 (a.iso) = 0" + kSha256, std::nullopt},
      // Each spelling keeps its own tail; OpenSSL's has no MD5 and BSD's no SHA2-256.
      {"OpenSSL's tag with BSD's tail", "SHA2-256(a.iso) = " + kSha256, std::nullopt},
      {"BSD's tag with OpenSSL's tail", "SHA256 (a.iso)= " + kSha256, std::nullopt},
      {"OpenSSL's MD5", "MD5(a.iso)= " + kDigest, std::nullopt},
      {"SHA2-256 with a space", "SHA2-256 (a.iso) = " + kSha256, std::nullopt},
      {"tagged, empty name", "SHA256 () = " + kSha256, std::nullopt},
      {"SHA-384 is not read", "SHA384 (a.iso) = " + kSha256 + kDigest, std::nullopt},
      {"39 digits", kSha1.substr(1) + "  a.iso", std::nullopt},
      {"41 digits", kSha1 + "0  a.iso", std::nullopt},
      {"63 digits", kSha256.substr(1) + "  a.iso", std::nullopt},
      {"129 digits", kSha512 + "0  a.iso", std::nullopt},
      {"SHA-256 alone", kSha256, std::nullopt},
  };
  ExpectLinesParsedAs(cases);
}

// ---- Which file a name means ---------------------------------------------------------------

TEST(ChecksumListTest, NamesAreTakenRelativeToTheListsFolder) {
  // The name is joined to the list's folder, the result is normalised and then compared with this
  // file's path. "../sub/a.iso" in "/d/other" becomes "/d/sub/a.iso" and is the own path. A name
  // that leads elsewhere can still match as a bare name, but only if it has no folder part beyond
  // "./" and the list lies in another folder: "a.iso" in "/e" does, "other/a.iso" in "/e" does
  // not.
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
    // Name and folder together identify a row, since the same name occurs with several folders and
    // different results.
    SCOPED_TRACE(std::string(c.name) + " in " + c.list_folder);
    EXPECT_EQ(MatchListedName(c.name, c.list_folder, file), c.match);
  }
  // The root is the one folder that ends in a slash itself, so joining it to a name must still
  // give "/a.iso" on both sides.
  EXPECT_EQ(MatchListedName("a.iso", "/", ListedFile{"/", "a.iso"}), NameMatch::kOwnPath);
  // Worked through: "." and the empty part between the two slashes drop out, ".." takes "c" away,
  // and the trailing slash goes, which leaves a, b and d.
  EXPECT_EQ(analysis::NormalFolder("/a/./b//c/../d/"), "/a/b/d");
  // A ".." at the root has nothing to take away and stays at the root.
  EXPECT_EQ(analysis::NormalFolder("/../.."), "/");
}

// ---- Reading line by line ------------------------------------------------------------------

std::vector<std::string> LinesOf(const std::string& path, std::int64_t& bytes_left,
                                 std::size_t line_limit = formats::kListLineLimit) {
  // Declared before the reader, which gets the raw pointer, so the file is still open for as long
  // as the reader exists. It is closed when the function returns, and the callers can then write
  // the same path again.
  const File file = Open(path);
  // bytes_left is the caller's own variable, passed on by reference: the reader lowers it as it
  // reads, and the tests look at what remains.
  ListLineReader reader(file.get(), bytes_left, line_limit);
  std::vector<std::string> lines;
  while (const auto line = reader.Next()) lines.emplace_back(*line);
  return lines;
}

// One CR directly before the LF goes with it; any other CR stays in the line, so "a\r\r\n" gives
// "a\r". A byte-order mark is dropped at the start of the file only, and the one before "b" stays
// as three bytes of that line.
TEST(ChecksumListTest, ReaderGivesEachLineWithoutItsLineEnd) {
  struct Case {
    const char* what;
    std::string contents;
    std::vector<std::string> lines;
  };
  const std::string bom = "\xEF\xBB\xBF";
  // The NUL row gives its lengths explicitly, 4 bytes in and 3 out, because a string made from a
  // plain literal would end at the NUL.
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
    // The budget counts bytes of the file and not of the lines given: line ends and the byte-order
    // mark are charged too, so the whole size of the contents is gone after the last line.
    EXPECT_EQ(bytes_left, kMiB - static_cast<std::int64_t>(c.contents.size()));
  }
}

TEST(ChecksumListTest, ReaderSkipsOverlongLinesAndStopsWhereItsByteCountEnds) {
  const TempDir dir;
  // Lines across the reader's 64 KiB chunks: the limit holds wherever a line starts.
  const std::size_t limit = 100 * 1024;
  const std::string at_limit(limit, 'x');
  const std::string over_limit(limit + 1, 'y');
  // An overlong line is dropped whole and reading goes on behind its line end, whichever kind that
  // is. The first at_limit line ends in CR LF, so it has limit + 1 bytes before its LF and is
  // still given: the CR does not count against the limit.
  const std::string path = dir.Write("list", "a\n" + over_limit + "\r\n" + at_limit + "\r\n" +
                                                 at_limit + "\n" + over_limit + "\nb");
  // Far above the roughly 400 KiB of this file, so that the line limit is the only bound at work
  // here.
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
    // The bytes of the cut-off line are spent as well: a line that is not given does not return
    // its share to the budget.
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

// Ends with the blank line that closes the armour headers, so whatever a case appends is the first
// line of the signed text.
const std::string kSignedHead = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n";
const std::string kSignature =
    "-----BEGIN PGP SIGNATURE-----\n\niQIzBAEBCAAdFiEE\n=abcd\n-----END PGP SIGNATURE-----\n";

// The reader passes through stages: a first line that opens the armour, headers up to a blank
// line, text up to the signature's armour line, then nothing more. Spaces and tabs after an armour
// line do not count, and a line of blanks alone closes the headers. Within the text a leading "- "
// is taken off once, so "- -x" gives "-x", while "-- y" does not begin with those two bytes and
// stays.
TEST(ChecksumListTest, AClearSignedListGivesTheLinesOfItsSignedTextOnly) {
  struct Case {
    const char* what;
    std::string contents;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"as Fedora signs its CHECKSUM",
       kSignedHead + "# a.iso: 2048 bytes\nSHA256 (a.iso) = " + kSha256 + "\n" + kSignature,
       {"# a.iso: 2048 bytes", "SHA256 (a.iso) = " + kSha256}},
      {"CR LF, blanks after the armour lines, two headers",
       "-----BEGIN PGP SIGNED MESSAGE----- \r\nHash: SHA256\r\nHash: SHA512\r\n \t\r\na\r\n"
       "-----BEGIN PGP SIGNATURE-----\t\r\nb\r\n",
       {"a"}},
      {"byte-order mark before the armour",
       "\xEF\xBB\xBF" + kSignedHead + "a\n" + kSignature,
       {"a"}},
      {"dash-escaped lines",
       kSignedHead + "- -x\n- " + kDigest + "  a.iso\n-- y\n" + kSignature,
       {"-x", kDigest + "  a.iso", "-- y"}},
      {"blank lines of the text kept", kSignedHead + "a\n\nb\n" + kSignature, {"a", "", "b"}},
      {"nothing after the signature's armour is read",
       kSignedHead + "a\n" + kSignature + "b\n" + kSignedHead + "c\n",
       {"a"}},
      {"no signature: the text to its end", kSignedHead + "a\nb", {"a", "b"}},
      {"headers without the blank line: no text",
       "-----BEGIN PGP SIGNED MESSAGE-----\nHash: X\na\n",
       {}},
      // Only a first line opens the armour; elsewhere the armour lines are lines like any other.
      {"armour on the second line",
       "x\n" + kSignedHead + "a\n-----BEGIN PGP SIGNATURE-----\n",
       {"x", "-----BEGIN PGP SIGNED MESSAGE-----", "Hash: SHA256", "", "a",
        "-----BEGIN PGP SIGNATURE-----"}},
      {"a signature without the signed message",
       "a\n" + kSignature + "b\n",
       {"a", "-----BEGIN PGP SIGNATURE-----", "", "iQIzBAEBCAAdFiEE", "=abcd",
        "-----END PGP SIGNATURE-----", "b"}},
      {"dashes unescaped only in signed text", "- x\n", {"- x"}},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int64_t bytes_left = kMiB;
    // The remaining budget is not checked here as it is for plain lists, because reading may stop
    // at the signature with part of the file unread.
    EXPECT_EQ(LinesOf(dir.Write("list", c.contents), bytes_left), c.lines);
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
    // Lives for one pass of the loop, so the list is closed before the next case writes the same
    // name.
    const File list = Open(dir.Write("list", c.list));
    std::int64_t bytes_left = kMiB;
    const auto digest = FindListedDigest(list.get(), c.list_folder, file, bytes_left);
    // Turns "no line names the file" into the empty string, which is how the table writes it.
    EXPECT_EQ(digest.value_or(""), c.digest);
  }
}

// Order in the list decides, not the kind of digest: with an MD5 line above a SHA-256 line for the
// same file the MD5 digest is given, and the reverse holds when a SHA line comes first.
TEST(ChecksumListTest, ListsOfShaDigestsAndMixedListsGiveTheLineThatNamesTheFile) {
  const ListedFile file{"/d", "a.iso"};
  struct Case {
    const char* what;
    std::string list;
    std::string digest;  // empty: none
  };
  // In the first row kOther + kDigest is a 64-digit digest with the halves of kSha256 swapped, so
  // the two lines of that list cannot be confused.
  const Case cases[] = {
      {"SHA256SUMS", kSha256 + "  b.iso\n" + kOther + kDigest + "  a.iso\n", kOther + kDigest},
      {"MD5 and SHA-256 lines: the first that names the file",
       "MD5 (a.iso) = " + kDigest + "\nSHA256 (a.iso) = " + kSha256 + "\n", kDigest},
      {"SHA-512 line first", kSha512 + "  ./a.iso\n" + kDigest + "  a.iso\n", kSha512},
      {"OpenSSL's lines", "SHA2-256(b.iso)= " + kSha256 + "\nSHA2-256(a.iso)= " + kSha256 + "\n",
       kSha256},
      {"a tag at odds with its digest names nothing", "SHA1 (a.iso) = " + kSha256 + "\n", ""},
      {"clear-signed", kSignedHead + "SHA256 (a.iso) = " + kSha256 + "\n" + kSignature, kSha256},
      {"clear-signed, a dash-escaped line", kSignedHead + "- " + kSha1 + "  a.iso\n" + kSignature,
       kSha1},
      {"clear-signed, the file's line after the signature",
       kSignedHead + kSha1 + "  b.iso\n" + kSignature + kSha256 + "  a.iso\n", ""},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const File list = Open(dir.Write("list", c.list));
    std::int64_t bytes_left = kMiB;
    EXPECT_EQ(FindListedDigest(list.get(), "/d", file, bytes_left).value_or(""), c.digest);
  }
  // Dropped onto the field, a list that does not name the file gives its first line's digest,
  // which a clear-signed list's first line never holds.
  const std::string a_iso = dir.Write("a.iso", "data");
  // A digest alone is no list line and names no file. It is found because a dropped list falls
  // back on the digest at the start of its first line.
  EXPECT_EQ(ReadExpectedDigest(dir.Write("x.sha256", kSha256 + "\n"), a_iso), kSha256);
  // The first line is the armour line and has no digest. The line for b.iso is not taken in its
  // place, since the fallback looks at the first line and no further.
  EXPECT_EQ(ReadExpectedDigest(dir.Write("CHECKSUM", kSignedHead + kSha256 + "  b.iso\n"), a_iso),
            "");
}

// The Windows rules are passed in as an argument, so these rows run on other systems too. Folders
// have the form "/C:/d", with the drive as the first part below the root, and "C:\\d\\sub\\a.iso"
// has to arrive at that form to match. Each list is read under both rules: a backslash is a
// separator in one and an ordinary byte of the name in the other.
TEST(ChecksumListTest, UnderWindowsNamesBackslashesSeparateAndLetterCaseDoesNotCount) {
  const ListedFile file{"/C:/d/sub", "a.iso"};
  struct Case {
    const char* what;
    std::string list;
    const char* list_folder;
    std::string windows_digest;  // empty: none
    std::string posix_digest;    // the same lines as bytes, compared exactly
  };
  // Where list and file lie in different folders a bare name would match as well, so the expected
  // misses also show that "sub\\a.iso", read as bytes, is one longer name and not "a.iso". In
  // "/c:/D" the drive letter differs in case too and still matches.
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
    // The File returned by Open is a temporary that lasts to the end of the whole expression, so
    // its pointer stays valid during the call. The second check opens the list anew and thereby
    // starts at its first byte.
    EXPECT_EQ(FindListedDigest(Open(path).get(), c.list_folder, file, bytes_left,
                               formats::kListLineLimit, platform::WindowsPathSyntax())
                  .value_or(""),
              c.windows_digest);
    // The first reading has used up part of the budget; without this the second would start with
    // less.
    bytes_left = kMiB;
    EXPECT_EQ(FindListedDigest(Open(path).get(), c.list_folder, file, bytes_left).value_or(""),
              c.posix_digest);
  }
  // Only ASCII letters fold: "\xC3\x84.iso" (capital A umlaut) is not a file "\xC3\xA4.iso".
  dir.Write("list", kDigest + "  \xC3\x84.iso\n");
  std::int64_t bytes_left = kMiB;
  EXPECT_FALSE(FindListedDigest(Open(path).get(), "/C:/d", ListedFile{"/C:/d", "\xC3\xA4.iso"},
                                bytes_left, formats::kListLineLimit,
                                platform::WindowsPathSyntax()));
}

// Two steps: the list is searched for the file's line, and if there is none its first line gives
// the digest, whatever file that line names. With an empty file path the first step has nothing to
// look for, so kOther is expected although a line for a.iso follows.
TEST(ChecksumListTest, DroppedListGivesTheFilesLineElseItsFirstLine) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  // Needed before the table runs, because two of its rows write into this folder.
  std::filesystem::create_directory(dir.File("lists"));
  struct Case {
    const char* what;
    std::string name;
    std::string contents;
    std::string listed;  // the file whose line is wanted, or none
    std::string digest;
  };
  // In the last row the first line is a comment and the second holds a good digest for b.iso. The
  // result is empty, since the fallback does not go on to later lines.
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
  // A path that cannot be read as a list gives an empty digest like a list without one, and no
  // exception; the folder and the FIFO below follow the same rule.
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
  // Gives the number of zeros that makes the file exactly `end` bytes long. The line takes 1 + 32
  // + 2 + 5 + 1 = 41 bytes, so for an end at 64 MiB the zeros stop 41 bytes before it.
  const auto zeros_before = [&](std::int64_t end) {
    return end - static_cast<std::int64_t>(line.size());
  };
  // The line's end is the list's last byte that may be read: found. One byte later: not found,
  // and the first line (the zeros) gives nothing.
  EXPECT_EQ(ReadExpectedDigest(SparseThen(dir, "MD5SUMS", zeros_before(64 * kMiB), line), file),
            kDigest);
  // The final LF is now byte 64 MiB + 1. The name has been read in full, but a line cut off by the
  // budget is not given.
  EXPECT_EQ(ReadExpectedDigest(SparseThen(dir, "MD5SUMS", zeros_before(64 * kMiB + 1), line), file),
            "");
}

// ---- Searching the file's folder -----------------------------------------------------------

std::string ListFor(const std::string& digest, const std::string& name) {
  // Another file's line comes first on purpose: code that took the first line in place of the one
  // naming the file would return kThird, which the search tests do not expect.
  return kThird + "  other.iso\n" + digest + "  " + name + "\n";
}

TEST(ChecksumListTest, SearchOpensAtMost64Lists) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  // 63 regular lists that name other files, then the file's own list as the 64th.
  dir.Write("MD5SUMS", ListFor(kOther, "b.iso"));
  // With MD5SUMS before them and own.md5 after them this makes 1 + 62 + 1 = 64 lists. Their names
  // run from l00 to l61, two digits each, and sort before "own.md5", so the file's list is the
  // last to be opened.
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
  // Stops the test before the result is dereferenced; an EXPECT would go on with an empty
  // optional.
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
  // Zeros and LF together are exactly 40 MiB: one long line that uses up its share of the budget
  // and names no file.
  SparseThen(dir, "MD5SUMS", first - 1, "\n");  // names nothing
  const std::string line = "\n" + kDigest + "  a.iso\n";
  // What is left of the 64 MiB after the first list, less the 41 bytes of the line. The two lists
  // together then end on the last byte the search may read.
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

// ---- The SHA part of the search -----------------------------------------------------------

// A SHA-256 digest that tells which of many files gave it: `index` in its first two digits.
std::string NumberedDigest(std::size_t index) {
  std::string digest = kSha256;
  digest.replace(0, 2, std::to_string(10 + index));
  return digest;
}

// All the files are written at once, then the search is repeated and the list it found is deleted
// each time. The next name in `order` must then come to the front, so a single wrong place in the
// order shows up under that name.
TEST(ChecksumListTest, ShaCompanionsListsAndFurtherListsComeAfterTheMd5OnesInTheirOrder) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  std::vector<std::string> order = {"z.md5"};  // any MD5 list comes first
  // Three words with eight forms each give 24 companion names, at positions 1 to 24 of `order`
  // after z.md5. The word is the outer loop: every SHA-256 companion comes before the first
  // SHA-512 one, and those before SHA-1.
  for (const char* word : {"sha256", "sha512", "sha1"}) {
    for (const char* form : {"a.iso.%s", "a.iso.%ssum", "a.%s", "a.%ssum", "a.iso.%s.txt",
                             "a.iso.%ssum.txt", "a.%s.txt", "a.%ssum.txt"}) {
      char name[64];
      // The format comes from the table above, where each entry has exactly one %s. The longest
      // result, "a.iso.sha512sum.txt", has 19 characters and fits the buffer with room to spare.
      std::snprintf(name, sizeof name, form, word);
      order.emplace_back(name);
    }
  }
  // Where letter case does not count, "sha256sums" is the "SHA256SUMS" before it.
  const bool ignores_case = platform::NativePathSyntax().ignores_case;
  // Lowers ASCII letters only where the system's names ignore case. Two spellings would be one
  // file there, the later write would replace the digest of the earlier, and the numbers would no
  // longer fit the order.
  const auto folded = [&](std::string_view name) {
    std::string text(name);
    if (ignores_case)
      for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  // Taken from the search's own table, so a name added there is tested in its place. Such
  // additions also raise the indexes that NumberedDigest has to fit into two digits.
  for (const std::string_view name : analysis::kShaListNames) {
    if (std::none_of(order.begin(), order.end(),
                     [&](const std::string& earlier) { return folded(earlier) == folded(name); }))
      order.emplace_back(name);
  }
  // Further lists in byte order, whatever their hash (capitals first), none of them a companion's
  // name in another letter case.
  for (const char* name :
       {"B.sha512", "C.sha1sum", "b.sha1", "b.sha256sum", "c.sha512sum", "d.sha256"})
    order.emplace_back(name);
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Companions may hold the digest alone; lists must name the file.
    const bool companion = i >= 1 && i <= 24;
    // Companions at even positions hold the bare digest and those at odd positions a list whose
    // second line names the file, so both ways of reading a companion are covered. The other files
    // get full lists, as a bare digest in them would name nothing.
    dir.Write(order[i], companion && i % 2 == 0 ? NumberedDigest(i) + "\n"
                                                : ListFor(NumberedDigest(i), "a.iso"));
  }
  // Never read: other endings and names. Further lists that name other files are read and
  // passed over.
  for (const char* name : {"a.iso.sha384", "x.sha256.txt", "SHA256SUMS.bak", "a.iso.sha"})
    dir.Write(name, NumberedDigest(89) + "  a.iso\n");
  // This one has the ending of a further list and sorts among them, before "b.sha1", yet has no
  // line for a.iso. Its digest begins with "99", a number that no expected file has.
  dir.Write("b.iso.sha256", NumberedDigest(89) + "  b.iso\n");
  for (std::size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    const auto found = SearchChecksumLists(file);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->list, dir.File(order[i]));
    EXPECT_EQ(found->digest, NumberedDigest(i));
    // Removing the file just found is what lets the next pass reach the next name; without it each
    // pass would find the same list.
    std::filesystem::remove(dir.File(order[i]));
  }
  // The files that are never read and b.iso.sha256 are still in the folder, so the empty result
  // shows that none of them answers for a.iso.
  EXPECT_FALSE(SearchChecksumLists(file).has_value());
}

TEST(ChecksumListTest, ShaCompanionsThatGiveNothingArePassedOverAndAListMustNameTheFile) {
  const TempDir dir;
  const std::string file = dir.Write("a.iso", "data");
  dir.Write("a.iso.sha256", "");                                       // empty
  dir.Write("a.iso.sha256sum", "# no digest here\n");                  // nothing on its first line
  std::filesystem::create_directory(dir.File("a.sha256"));             // a folder
  ASSERT_TRUE(PutFifoWhereTheSystemHasThem(dir.File("a.sha256sum")));  // never opened
  // The first-line fallback does not apply to lists in the search: taking it here would end the
  // search at this file and not at CHECKSUM.
  dir.Write("SHA256SUMS", kSha256 + "  b.iso\n");                      // another file's line
  dir.Write("CHECKSUM", kSignedHead + "SHA256 (a.iso) = " + kSha256 + "\n" + kSignature);
  const auto found = SearchChecksumLists(file);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->list, dir.File("CHECKSUM"));
  EXPECT_EQ(found->digest, kSha256);

  // A companion whose line names another file gives its first line, as an MD5 companion does.
  dir.Write("a.iso.sha1", "SHA1 (b.iso) = " + kSha1 + "\n");
  // If nothing is found, a default ListedDigest stands in and the comparison fails, where
  // dereferencing an empty optional would be undefined.
  EXPECT_EQ(SearchChecksumLists(file).value_or(analysis::ListedDigest{}).digest, kSha1);
}

TEST(ChecksumListTest, TheBoundsHoldForTheMd5AndShaPartsOfTheSearchTogether) {
  {
    // 63 MD5 lists that name other files, then the SHA-256 companion as the 64th file opened.
    const TempDir dir;
    const std::string file = dir.Write("a.iso", "data");
    // The names run from l00 to l62. None of them names a.iso, so the MD5 part opens all 63 before
    // the SHA part begins, and one place is left.
    for (int i = 0; i < 63; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "l%02d.md5", i);
      dir.Write(name, ListFor(kOther, "b.iso"));
    }
    dir.Write("a.iso.sha256", kSha256 + "\n");
    EXPECT_TRUE(SearchChecksumLists(file).has_value());
    // The new list is opened in the MD5 part and takes the last place. The companion is unchanged
    // but no longer reached, which shows that the SHA part does not start a count of its own.
    dir.Write("MD5SUMS", ListFor(kOther, "b.iso"));  // one more ahead of it: the 65th
    EXPECT_FALSE(SearchChecksumLists(file).has_value());
  }
  {
    // 40 MiB read from an MD5 list, the rest of the 64 MiB from SHA256SUMS.
    const TempDir dir;
    const std::string file = dir.Write("a.iso", "data");
    const std::int64_t first = 40 * kMiB;
    // Exactly 40 MiB with its LF, all of it charged to the budget that SHA256SUMS must share.
    SparseThen(dir, "MD5SUMS", first - 1, "\n");
    const std::string line = "\n" + kSha256 + "  a.iso\n";
    // The SHA-256 line has 1 + 64 + 2 + 5 + 1 = 73 bytes, so SHA256SUMS has 24 MiB less 73 bytes
    // of zeros and its LF is the last byte within the 64 MiB. One zero more, below, moves that LF
    // out of reach.
    const std::int64_t rest = 64 * kMiB - first - static_cast<std::int64_t>(line.size());
    SparseThen(dir, "SHA256SUMS", rest, line);
    EXPECT_TRUE(SearchChecksumLists(file).has_value());
    SparseThen(dir, "SHA256SUMS", rest + 1, line);
    EXPECT_FALSE(SearchChecksumLists(file).has_value());
  }
  {
    // A file without an extension has each companion name twice: it is opened once.
    const TempDir dir;
    // The forms built on the full name and on the name without its extension both come to
    // "image.sha256" here.
    const std::string file = dir.Write("image", "data");
    // Holds no digest, so the search goes on to SHA256SUMS after having spent a place on this
    // file.
    dir.Write("image.sha256", "nothing\n");
    dir.Write("SHA256SUMS", kSha256 + "  image\n");
    // Two places are just enough: one for the companion and one for SHA256SUMS. Had the companion
    // been opened under both of its forms, the list would have been the third file.
    EXPECT_TRUE(SearchChecksumLists(file, {2, analysis::kListReadLimit}).has_value());
    // With a single place the companion uses it up. This confirms that a file which gives nothing
    // still counts, and so that the two places above leave no slack.
    EXPECT_FALSE(SearchChecksumLists(file, {1, analysis::kListReadLimit}).has_value());
  }
}

}  // namespace
