// Checksum files: the companion names and their search, reading the first line within bounds and
// the digest of a long one, and writing a checksum file in one step.

#include "analysis/ChecksumFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "SampleDigests.h"
#include "TempDir.h"

namespace {

using analysis::ChecksumFileLine;
using analysis::ChecksumFileName;
using analysis::CompanionChecksumNames;
using analysis::FindCompanionChecksum;
using analysis::ReadFirstLine;
using analysis::SaveChecksumFile;
using formats::ExpectedDigest;
using formats::FirstLine;
using formats::ReadFirstLine;
using platform::PosixPathSyntax;
using platform::WindowsPathSyntax;
using text::LeadByteSet;

// The names directly in the folder, with which a test can show that a save left nothing extra
// behind. A set, because directory_iterator promises no order.
std::set<std::string> NamesIn(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(BytesOf(entry.path().filename()));
  return names;
}

// ---- Companion names -----------------------------------------------------------------------

TEST(ChecksumFileTest, CompanionNamesInTheirOrder) {
  struct Case {
    const char* path;
    bool windows;
    std::vector<std::string> names;
  };
  // Eight names per path, in the order of the search: .md5 and .md5sum after the full name, the
  // same two after the name without its last extension, then these four again with .txt added. A
  // name without an extension gives the same names twice, and the duplicates stay in the list.
  const Case cases[] = {
      {"D:\\dist\\archive.tar.gz",
       true,
       {"D:\\dist\\archive.tar.gz.md5", "D:\\dist\\archive.tar.gz.md5sum",
        "D:\\dist\\archive.tar.md5", "D:\\dist\\archive.tar.md5sum",
        "D:\\dist\\archive.tar.gz.md5.txt", "D:\\dist\\archive.tar.gz.md5sum.txt",
        "D:\\dist\\archive.tar.md5.txt", "D:\\dist\\archive.tar.md5sum.txt"}},
      // On POSIX only '/' separates: the dot in the folder name is no extension.
      {"/srv/v1.2/image",
       false,
       {"/srv/v1.2/image.md5", "/srv/v1.2/image.md5sum", "/srv/v1.2/image.md5",
        "/srv/v1.2/image.md5sum", "/srv/v1.2/image.md5.txt", "/srv/v1.2/image.md5sum.txt",
        "/srv/v1.2/image.md5.txt", "/srv/v1.2/image.md5sum.txt"}},
      {"a\\b.c:d.iso",
       false,
       {"a\\b.c:d.iso.md5", "a\\b.c:d.iso.md5sum", "a\\b.c:d.md5", "a\\b.c:d.md5sum",
        "a\\b.c:d.iso.md5.txt", "a\\b.c:d.iso.md5sum.txt", "a\\b.c:d.md5.txt",
        "a\\b.c:d.md5sum.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CompanionChecksumNames(c.path, c.windows ? WindowsPathSyntax() : PosixPathSyntax(),
                                     LeadByteSet{}),
              c.names);
  }
  // With CP932 a lead byte takes the byte after it, here a dot: the name has no extension.
  const char* const dotted = "C:\\d\\x\x81.y";
  // Index 2 is the first candidate built from the name without its extension, so it shows whether
  // .y was dropped: it is kept here and gone below, where no byte counts as a lead byte.
  EXPECT_EQ(CompanionChecksumNames(dotted, WindowsPathSyntax(), LeadByteSet::Cp932())[2],
            "C:\\d\\x\x81.y.md5");
  EXPECT_EQ(CompanionChecksumNames(dotted, WindowsPathSyntax(), LeadByteSet{})[2],
            "C:\\d\\x\x81.md5");
}

TEST(ChecksumFileTest, SearchReturnsTheFirstExistingCandidateAndLooksNoFurther) {
  const std::string path = "/d/archive.tar.gz";
  const auto names = CompanionChecksumNames(path, PosixPathSyntax(), LeadByteSet{});
  // found is the index of the one name that exists; the extra last round, with found equal to
  // names.size(), stands for none existing.
  for (std::size_t found = 0; found <= names.size(); ++found) {
    SCOPED_TRACE(found);
    std::vector<std::string> asked;
    const std::string result =
        FindCompanionChecksum(path, PosixPathSyntax(), LeadByteSet{}, [&](const std::string& name) {
          asked.push_back(name);
          // The bound comes first, because names[found] would lie past the end in the last round.
          return found < names.size() && name == names[found];
        });
    if (found < names.size()) {
      EXPECT_EQ(result, names[found]);
      // With found at 2, names 0, 1 and 2 must have been asked for in that order, and nothing
      // after them.
      EXPECT_EQ(asked, std::vector<std::string>(names.begin(), names.begin() + found + 1));
    } else {
      EXPECT_EQ(result, "");
      EXPECT_EQ(asked, names);
    }
  }
}

TEST(ChecksumFileTest, CompanionNamesOfTheShaHashes) {
  struct Case {
    const char* word;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"sha256",
       {"D:\\dist\\archive.tar.gz.sha256", "D:\\dist\\archive.tar.gz.sha256sum",
        "D:\\dist\\archive.tar.sha256", "D:\\dist\\archive.tar.sha256sum",
        "D:\\dist\\archive.tar.gz.sha256.txt", "D:\\dist\\archive.tar.gz.sha256sum.txt",
        "D:\\dist\\archive.tar.sha256.txt", "D:\\dist\\archive.tar.sha256sum.txt"}},
      {"sha1",
       {"D:\\dist\\archive.tar.gz.sha1", "D:\\dist\\archive.tar.gz.sha1sum",
        "D:\\dist\\archive.tar.sha1", "D:\\dist\\archive.tar.sha1sum",
        "D:\\dist\\archive.tar.gz.sha1.txt", "D:\\dist\\archive.tar.gz.sha1sum.txt",
        "D:\\dist\\archive.tar.sha1.txt", "D:\\dist\\archive.tar.sha1sum.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The last argument takes the place of md5 in the names; the order of the eight stays the
    // same.
    EXPECT_EQ(CompanionChecksumNames("D:\\dist\\archive.tar.gz", WindowsPathSyntax(), LeadByteSet{},
                                     c.word),
              c.names);
  }
  // Pins both the words and their order, so a word added to kShaCompanionWords or moved within it
  // fails here. The parentheses around the expected vector keep the commas in its braces from
  // splitting the macro's arguments.
  EXPECT_EQ(std::vector<std::string_view>(std::begin(analysis::kShaCompanionWords),
                                          std::end(analysis::kShaCompanionWords)),
            (std::vector<std::string_view>{"sha256", "sha512", "sha1"}));
}

// ---- Reading the first line ----------------------------------------------------------------

struct FileCloser {
  // Closes the stream even when a failed ASSERT leaves the test early. unique_ptr does not call it
  // for a null pointer, so a failed fopen is no problem here.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

TEST(ChecksumFileTest, FirstLineEndsAtCrLfNulOrTheEndOfTheFile) {
  struct Case {
    const char* name;
    std::string contents;
    std::string line;
  };
  // The explicit lengths keep the zero bytes: without the 8, the string would end after "abc". The
  // UTF-16 literal is split into pieces because \xFE followed by 0, and \0 followed by 1, would
  // each be read as one longer escape.
  const Case cases[] = {
      {"CR LF", "abc\r\ndef", "abc"},
      {"LF", "abc\ndef", "abc"},
      {"CR", "abc\rdef", "abc"},
      {"NUL", std::string("abc\0def\n", 8), "abc"},
      {"no line end", "abc", "abc"},
      {"empty file", "", ""},
      {"begins with a line break", "\n" + kDigest, ""},
      {"begins with NUL", std::string("\0", 1) + kDigest, ""},
      {"UTF-16: ends at the first zero byte",
       std::string("\xFF\xFE"
                   "0\0"
                   "1\0",
                   6),
       "\xFF\xFE"
       "0"},
  };
  const TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto line = ReadFirstLine(dir.Write("sums", c.contents));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->text, c.line);
    // A line ended by the end of the file is complete, so it does not count as cut.
    EXPECT_FALSE(line->cut);
  }
  // No value means that the file could not be read. An empty file is different: it gave a value
  // with an empty text above.
  for (const char* missing : {"", "/nonexistent/sums"}) EXPECT_FALSE(ReadFirstLine(missing));
  std::filesystem::create_directory(dir.File("folder"));
  // On some systems a folder can be opened like a file and fails only at the first read, so this
  // is a different path from a missing file.
  EXPECT_FALSE(ReadFirstLine(dir.File("folder")));
}

TEST(ChecksumFileTest, FirstLineIsReadNoFurtherThanItsLimit) {
  struct Case {
    std::size_t line_length;
    bool cut;
  };
  const std::size_t limit = 10000;  // more than two chunks of the reader
  const TempDir dir;
  // The line break does not count towards the limit: 10000 characters and a break are a whole
  // line, 10001 are cut. The lengths lie just below, at, just above and far above the limit.
  for (const Case& c : {Case{limit - 1, false}, Case{limit, false}, Case{limit + 1, true},
                        Case{10 * limit, true}}) {
    SCOPED_TRACE(c.line_length);
    // The 200000 bytes after the line let a reader that takes too much run on, which ftell then
    // shows.
    const std::string path =
        dir.Write("long", std::string(c.line_length, 'x') + "\n" + std::string(20 * limit, 'y'));
    // Binary mode, so that ftell counts bytes on every system.
    const File file(std::fopen(path.c_str(), "rb"));
    ASSERT_TRUE(file);
    // The reader needs one byte past the limit to tell a line of exactly 10000 characters from a
    // longer one.
    const auto line = ReadFirstLine(file.get(), limit);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->cut, c.cut);
    // The text has 9999 characters in the first case and 10000 in the other three.
    EXPECT_EQ(line->text, std::string(std::min(c.line_length, limit), 'x'));
    // Never more than the limit and one byte is taken from the stream.
    EXPECT_LE(std::ftell(file.get()), static_cast<long>(limit + 1));
  }
}

TEST(ChecksumFileTest, ALineLongerThanTheLimitGivesOnlyADigestAtItsStart) {
  const std::string padding(formats::kFirstLineLimit + 10, 'x');
  const LeadByteSet none;
  EXPECT_EQ(ExpectedDigest(FirstLine{kDigest + " " + padding.substr(0, 100), false}, none),
            kDigest);
  // Cut lines: the head is known, the end is not.
  const std::string head = (kDigest + " " + padding).substr(0, formats::kFirstLineLimit);
  EXPECT_EQ(ExpectedDigest(FirstLine{head, true}, none), kDigest);
  EXPECT_EQ(ExpectedDigest(FirstLine{padding.substr(0, 1000), true}, none), "");
  EXPECT_EQ(ExpectedDigest(FirstLine{kDigest + "0", true}, none), "");
  // A head that ends with the 32 digits cannot tell whether more digits follow.
  EXPECT_EQ(ExpectedDigest(FirstLine{kDigest, true}, none), "");
  EXPECT_EQ(ExpectedDigest(FirstLine{"x " + kDigest, false}, none), kDigest);
  EXPECT_EQ(ExpectedDigest(FirstLine{"x " + kDigest, true}, none), "");

  // Through a file: a 64 MiB first line costs one limit of memory and yields its leading digest.
  const TempDir dir;
  const std::string path = dir.File("huge");
  {
    std::ofstream out(path, std::ios::binary);
    out << kDigest << ' ';
    const std::string block(1 << 20, 'n');
    for (int i = 0; i < 64; ++i) out << block;
    out << '\n';
  }
  const auto line = ReadFirstLine(path);
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(line->cut);
  EXPECT_EQ(line->text.size(), formats::kFirstLineLimit);
  EXPECT_EQ(ExpectedDigest(*line, none), kDigest);
}

TEST(ChecksumFileTest, DigestOnTheSecondLineIsNotFound) {
  const TempDir dir;
  // The first line is complete and holds no digest, and the search does not go on to the second,
  // where one stands at the start.
  const auto line = ReadFirstLine(dir.Write("sums", "# MD5 checksums\n" + kDigest + "  a.iso\n"));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(ExpectedDigest(*line, LeadByteSet{}), "");
}

// ---- Saving --------------------------------------------------------------------------------

TEST(ChecksumFileTest, LineIsTheDigestASpaceTheNameAndCrLf) {
  struct Case {
    const char* path;
    bool windows;
    bool cp932;
    // The @ stands for the digest; the loop puts kDigest in its place.
    const char* line;
  };
  // The name is what follows the last separator. With Windows syntax the colon of a drive
  // separates as well, so D:x.iso gives x.iso; with POSIX syntax only the slash does, and
  // a\b:c.iso stays whole.
  const Case cases[] = {
      {"/data/image.iso", false, false, "@ image.iso\r\n"},
      {"/data/with spaces.iso", false, false, "@ with spaces.iso\r\n"},
      {"plain", false, false, "@ plain\r\n"},
      {"/data/a\\b:c.iso", false, false, "@ a\\b:c.iso\r\n"},  // POSIX: name bytes
      {"/data/\x93\xFA\x96\x7B.iso", false, true, "@ \x93\xFA\x96\x7B.iso\r\n"},
      {"D:\\dist\\x.iso", true, false, "@ x.iso\r\n"},
      {"D:x.iso", true, false, "@ x.iso\r\n"},
      // "表" is 0x95 0x5C: its second byte is no separator.
      {"C:\\dir\\\x95\x5C.iso", true, true, "@ \x95\x5C.iso\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string expected = c.line;
    expected.replace(0, 1, kDigest);
    EXPECT_EQ(ChecksumFileLine(kDigest, c.path, c.windows ? WindowsPathSyntax() : PosixPathSyntax(),
                               c.cp932 ? LeadByteSet::Cp932() : LeadByteSet{}),
              expected);
  }
  // The suffix is added to the full name; .gz is not replaced.
  EXPECT_EQ(ChecksumFileName("/data/archive.tar.gz"), "/data/archive.tar.gz.md5");
}

TEST(ChecksumFileTest, SavedFileIsReadBackAndFoundFirst) {
  const TempDir dir;
  // "日本語ファイル.iso" in UTF-8, a name in the program's own encoding on every system.
  for (const char* name : {"image.iso", "with spaces.tar.gz", "noext",
                           "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x95\xE3\x82\xA1"
                           "\xE3\x82\xA4\xE3\x83\xAB.iso"}) {
    SCOPED_TRACE(name);
    const std::string hashed = dir.Write(name, "data");
    // nullopt means success; a failure comes back as the text of its reason.
    ASSERT_EQ(SaveChecksumFile(kDigest, hashed), std::nullopt);
    const std::string saved = hashed + ".md5";
    // CR LF ends the line on every system, not just on Windows.
    EXPECT_EQ(ContentsOf(saved), kDigest + " " + name + "\r\n");
    // The saved name is also the first candidate of the search, so the search must stop at it.
    EXPECT_EQ(FindCompanionChecksum(hashed), saved);
    const auto line = ReadFirstLine(saved);
    ASSERT_TRUE(line.has_value());
    // The name may be UTF-8 while the line is read as CP932. That does no harm, because the digest
    // stands before the name and a space ends its run.
    EXPECT_EQ(ExpectedDigest(*line, LeadByteSet::Cp932()), kDigest);
  }
}

TEST(ChecksumFileTest, FailedSaveTellsWhyAndLeavesEverythingAsItWas) {
  const TempDir dir;
  const std::string hashed = dir.Write("image.iso", "data");

  // A folder holds the target's name: refused even for the superuser.
  std::filesystem::create_directory(dir.File("image.iso.md5"));
  // A file inside the folder shows afterwards whether the folder was emptied or replaced.
  dir.Write("image.iso.md5/inside", "kept");
  auto failure = SaveChecksumFile(kDigest, hashed);
  ASSERT_TRUE(failure.has_value());
  // The expected text is built from the error code, because its wording differs between systems.
  EXPECT_EQ(*failure, std::error_code(EISDIR, std::generic_category()).message());
  EXPECT_EQ(ContentsOf(dir.File("image.iso.md5/inside")), "kept");
  // Exactly the two entries from before: no partly written file may stay beside the target.
  EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"image.iso", "image.iso.md5"}));

  // The hashed file's folder has gone.
  failure = SaveChecksumFile(kDigest, dir.File("gone/image.iso"));
  ASSERT_TRUE(failure.has_value());
  // The checksum file belongs in the same folder as the hashed file, so the missing folder is what
  // is reported.
  EXPECT_EQ(*failure, std::error_code(ENOENT, std::generic_category()).message());
}

TEST(ChecksumFileTest, ReadOnlyChecksumFileIsNotReplaced) {
  // Without any write permission a file is read-only for everybody, the superuser included.
  const TempDir dir;
  const std::string hashed = dir.Write("image.iso", "data");
  // It holds another digest than the one to be saved, so a replacement would show in its contents.
  const std::string target = dir.Write("image.iso.md5", kOther + " image.iso\r\n");
  using std::filesystem::perms;
  // Only the file loses its write permission, not the folder. On POSIX a rename over the file
  // needs just the folder's permission and would succeed, so the refusal has to come from looking
  // at the file itself.
  std::filesystem::permissions(PathOf(target),
                               perms::owner_read | perms::group_read | perms::others_read);
  const auto failure = SaveChecksumFile(kDigest, hashed);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, std::error_code(EACCES, std::generic_category()).message());
  EXPECT_EQ(ContentsOf(target), kOther + " image.iso\r\n");
  // The refused save must not leave a new file in the folder, which is still writable.
  EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"image.iso", "image.iso.md5"}));
}

}  // namespace
