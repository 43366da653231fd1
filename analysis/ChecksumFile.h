#pragma once
// Checksum files: the small text files that carry an expected digest (MD5, SHA-1, SHA-256 or
// SHA-512). Finding one beside a file, taking the digest from its first line, and writing one
// (MD5) for a hashed file.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LeadBytes.h"
#include "platform/PathSyntax.h"

namespace analysis {

// ---- Companion checksum files -------------------------------------------------------------

// The eight names under which a checksum file for `path` is looked for, in the order they are
// tried: with the full name and without the last extension, ".md5" and ".md5sum" before their
// ".txt" forms. For "/d/a.tar.gz": a.tar.gz.md5, a.tar.gz.md5sum, a.tar.md5, a.tar.md5sum,
// a.tar.gz.md5.txt, a.tar.gz.md5sum.txt, a.tar.md5.txt, a.tar.md5sum.txt.
std::vector<std::string> CompanionChecksumNames(std::string_view path, platform::PathSyntax syntax,
                                                const platform::LeadByteSet& lead_bytes);

// The same eight forms with another hash's word in place of "md5": for "sha256",
// a.tar.gz.sha256, a.tar.gz.sha256sum, a.tar.sha256, ... a.tar.sha256sum.txt.
std::vector<std::string> CompanionChecksumNames(std::string_view path, platform::PathSyntax syntax,
                                                const platform::LeadByteSet& lead_bytes,
                                                std::string_view hash_word);

// The words of the companion names of the SHA hashes, in the order in which they are looked for
// once the MD5 names and lists have given nothing.
inline constexpr std::string_view kShaCompanionWords[] = {"sha256", "sha512", "sha1"};

// Tells whether a name is that of an existing file.
using ExistenceTest = std::function<bool(const std::string& name)>;

// The first of the (MD5) companion names of `path` that `exists` accepts, or empty when none does.
// Names after the first accepted one are neither built nor tested. Only names are looked at,
// never contents.
std::string FindCompanionChecksum(const std::string& path, platform::PathSyntax syntax,
                                  const platform::LeadByteSet& lead_bytes,
                                  const ExistenceTest& exists);

// The same with this system's path syntax and lead bytes and its existence test (a regular file;
// a folder or a FIFO of that name does not count).
std::string FindCompanionChecksum(const std::string& path);

// ---- Reading ------------------------------------------------------------------------------

// The digest of a checksum file's first line. The leading run is the longest run of hexadecimal
// digits at the start; the trailing run the longest at the end, where a double-byte character (a
// lead byte and the byte after it) counts as one character and never as a digit. Taken, in this
// order: a leading run of exactly 32 digits (MD5); a trailing one of 32; a leading run of 40, 64
// or 128 digits (SHA-1, SHA-256, SHA-512); a trailing one of those lengths, unless the line is
// tagged for another hash (its tag, as ReadLineTag reads it, names a hash of another length).
// Returns the digits in the letter case of the line, or empty.
std::string ExtractDigest(std::string_view line, const platform::LeadByteSet& lead_bytes);

// How much of a first line is kept. A checksum line holds a digest and a file name, so a first
// line this long is no checksum line; reading stops here so that a large file dropped by mistake
// costs neither memory nor time.
inline constexpr std::size_t kFirstLineLimit = 1024 * 1024;

// The first line of a file: its bytes up to the first CR, LF or NUL, or to the end of the file.
struct FirstLine {
  std::string text;  // the line, or its first `limit` bytes when it is longer
  bool cut = false;  // the line goes on beyond `text`
};

// Reads the first line from `file`'s current position, in chunks, stopping at the chunk that
// holds the line's end and taking at most `limit` + 1 bytes from the stream. None on a read
// error.
std::optional<FirstLine> ReadFirstLine(std::FILE* file, std::size_t limit = kFirstLineLimit);

// The first line of bytes in memory, as ReadFirstLine reads it from a stream that holds them;
// cut where they end within it and are not `whole` (the file goes on).
FirstLine FirstLineOf(std::string_view bytes, bool whole, std::size_t limit = kFirstLineLimit);

// The same for the file at `path`. None when it is no regular file or cannot be opened or read.
std::optional<FirstLine> ReadFirstLine(const std::string& path);

// The digest that a first line gives (see ExtractDigest). Of a cut line only the head is known,
// so only a digest at its start can be told (a leading run of 32, 40, 64 or 128 digits that ends
// inside the head); one at the end of such a line is not looked for.
std::string ExpectedDigest(const FirstLine& line, const platform::LeadByteSet& lead_bytes);

// ---- Saving -------------------------------------------------------------------------------

// The name of the checksum file written for the hashed file at `hashed_path`: its full name with
// ".md5" added, in the same folder.
std::string ChecksumFileName(const std::string& hashed_path);

// The one line of that file: the digest, one space, the hashed file's own name (its bytes as
// they are, neither quoted nor escaped), CR LF.
std::string ChecksumFileLine(std::string_view digest, std::string_view hashed_path,
                             platform::PathSyntax syntax, const platform::LeadByteSet& lead_bytes);

// Writes the checksum file for `digest` of the file at `hashed_path`, replacing an older one in
// one step (never leaving it half written) unless that one is read-only. Returns the system's
// reason on failure, or none on success.
std::optional<std::string> SaveChecksumFile(std::string_view digest,
                                            const std::string& hashed_path);

}  // namespace analysis
