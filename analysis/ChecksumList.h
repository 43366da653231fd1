#pragma once
// Checksum lists: files that hold the digests of several files, one line each, such as the
// MD5SUMS or SHA256SUMS of a download folder or a name.md5 for a disc image and its cue sheet.
// Which file a name in a list stands for, the digest a list gives for one file, and the search of
// a file's folder for a list that names it. The lines' forms and the reading of a list line by
// line are formats/ChecksumLine.h and formats/ListLineReader.h.
//
// Names in a list are bytes: they are compared exactly and never decoded. They are relative to
// the list's own folder, with '/' between components. On Windows, whose names ignore letter case
// and take '\' as a separator too, the lists of this system are read that way: '\' separates,
// and names compare ignoring ASCII letter case.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ListLineReader.h"
#include "platform/PathSyntax.h"

namespace analysis {

// ---- Which file a name stands for ----------------------------------------------------------

// A file as a list names it: its folder and its own name.
struct ListedFile {
  std::string folder;  // absolute, components joined by single '/', no "." or ".."; "/" for root
                       // (on Windows the drive is the first component: "/C:/data")
  std::string name;    // the final component of the file's path
};

// `absolute` (a path that begins with '/') with empty and "." components dropped and each ".."
// taking away the component before it, in the form of ListedFile::folder.
std::string NormalFolder(std::string_view absolute);

// How a name in a list relates to a file.
enum class NameMatch {
  kNone,      // another file
  kOwnPath,   // taken relative to the list's folder (or as it stands, when absolute), the file
  kBareName,  // the file's own name without a folder part ("a.iso", "./a.iso"), in a list that
              // lies in another folder than the file
};

// How `name`, from a list in the folder `list_folder` (in the form of ListedFile::folder),
// relates to `file`.
NameMatch MatchListedName(std::string_view name, std::string_view list_folder,
                          const ListedFile& file);

// ---- The digest a list gives for one file ---------------------------------------------------

// The digest that the list read from `file` gives for `target`: that of the first line whose name
// is the target's own path, or failing that, of the first line that names it by its bare name.
// None when no line names it. Reads line by line as ListLineReader does. Names are compared under
// `syntax`: where '\' separates it does so in a name too, and where letter case does not count it
// is ignored (ASCII letters).
std::optional<std::string> FindListedDigest(
    std::FILE* file, std::string_view list_folder, const ListedFile& target,
    std::int64_t& bytes_left, std::size_t line_limit = formats::kListLineLimit,
    platform::PathSyntax syntax = platform::PosixPathSyntax());

// The same over a list's bytes in memory.
std::optional<std::string> FindListedDigest(
    const formats::ListBytes& list, std::string_view list_folder, const ListedFile& target,
    std::size_t line_limit = formats::kListLineLimit,
    platform::PathSyntax syntax = platform::PosixPathSyntax());

// ---- On this system ------------------------------------------------------------------------

// At most this many bytes are read from checksum lists for one file: one dropped list, or all
// the lists of one search of a folder.
inline constexpr std::int64_t kListReadLimit = std::int64_t{64} << 20;

// The file at `path` as lists name it: its folder made absolute with symbolic links resolved
// (or, when that cannot be done, made absolute by its spelling), and its own name. None when the
// path ends in a separator or its folder cannot be made absolute.
std::optional<ListedFile> ListedFileOf(const std::string& path);

// The expected digest that the checksum file at `checksum_path` gives for the file at
// `listed_path`: the digest of the line that names that file (see FindListedDigest, at most
// kListReadLimit bytes read); failing that, or with an empty `listed_path`, the digest of its
// first line (see ReadFirstLine and ExpectedDigest). Empty when there is none, and when the
// checksum file is no regular file or cannot be read.
std::string ReadExpectedDigest(const std::string& checksum_path, const std::string& listed_path);

// The bytes of the checksum file at `path`, at most kListReadLimit of them, read once: none when
// it is no regular file or cannot be opened.
std::optional<formats::ListBytes> ReadListFile(const std::string& path);

// The expected digest that the bytes `list` of the checksum file at `list_path` give for the file
// at `listed_path`, as ReadExpectedDigest reads them; the first line's only with
// `first_line_fallback`.
std::string ListDigestFor(const formats::ListBytes& list, const std::string& list_path,
                          const std::string& listed_path, bool first_line_fallback);

// ---- Searching a folder for a list ---------------------------------------------------------

// The well-known names of MD5 lists, tried first and in this order.
inline constexpr std::string_view kListNames[] = {
    "MD5SUMS", "MD5SUMS.txt", "md5sums", "md5sums.txt", "md5sum.txt", "checksums.md5",
};

// The well-known names of SHA lists and lists of any hash, in the order they are tried.
inline constexpr std::string_view kShaListNames[] = {
    "SHA256SUMS", "SHA256SUMS.txt", "sha256sums",    "sha256sums.txt",  //
    "SHA512SUMS", "SHA512SUMS.txt", "sha512sums",    "sha512sums.txt",  //
    "SHA1SUMS",   "SHA1SUMS.txt",   "sha1sums",      "sha1sums.txt",    //
    "CHECKSUM",   "CHECKSUMS",      "checksums.txt",
};

// The endings of further SHA lists.
inline constexpr std::string_view kShaListEndings[] = {
    ".sha256", ".sha256sum", ".sha512", ".sha512sum", ".sha1", ".sha1sum",
};

// Bounds of one search.
struct ListSearchLimits {
  int files = 64;                       // lists opened
  std::int64_t bytes = kListReadLimit;  // bytes read from them, all together
};

// A list that names the file, and the digest it gives.
struct ListedDigest {
  std::string list;
  std::string digest;
  formats::ListBytes bytes;  // the list as it was read: the digest's source
  // A SHA companion's: its first line gives the digest when no line names the file, as an MD5
  // companion's does; a list's never does.
  bool first_line_counts = false;
};

// Searches the folder of the file at `path` for a checksum file that gives its digest, in this
// order, stopping at the first that does:
//  1. the MD5 lists: the names of kListNames in their order, then every other name that ends in
//     ".md5" or ".md5sum", in byte order;
//  2. the SHA companions: the eight companion names (CompanionChecksumNames) with "sha256", then
//     "sha512", then "sha1" in place of "md5", each distinct name once. A companion gives the
//     digest of its line that names the file, or else that of its first line (ExpectedDigest);
//     one that gives none is passed over;
//  3. the lists of kShaListNames in their order;
//  4. every other name that ends in one of kShaListEndings, in byte order, other than the
//     companion names of step 2.
// A list gives the digest of its line that names the file (FindListedDigest); a list that does
// not name it is passed over. Only regular files are opened (a folder or FIFO of such a name is
// passed over). The limits hold for the whole search: it ends when they are reached.
std::optional<ListedDigest> SearchChecksumLists(const std::string& path,
                                                const ListSearchLimits& limits = {});

}  // namespace analysis
