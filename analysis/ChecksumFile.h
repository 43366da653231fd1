#pragma once
// Checksum files: the small text files that carry an expected digest (MD5, SHA-1, SHA-256 or
// SHA-512). Finding one beside a file, reading its first line, and writing one (MD5) for a
// hashed file.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/FirstLine.h"
#include "platform/PathSyntax.h"
#include "text/LeadBytes.h"

namespace analysis {

// ---- Companion checksum files -------------------------------------------------------------

// The eight names under which a checksum file for `path` is looked for, in the order they are
// tried: with the full name and without the last extension, ".md5" and ".md5sum" before their
// ".txt" forms. For "/d/a.tar.gz": a.tar.gz.md5, a.tar.gz.md5sum, a.tar.md5, a.tar.md5sum,
// a.tar.gz.md5.txt, a.tar.gz.md5sum.txt, a.tar.md5.txt, a.tar.md5sum.txt.
std::vector<std::string> CompanionChecksumNames(std::string_view path, platform::PathSyntax syntax,
                                                const text::LeadByteSet& lead_bytes);

// The same eight forms with another hash's word in place of "md5": for "sha256",
// a.tar.gz.sha256, a.tar.gz.sha256sum, a.tar.sha256, ... a.tar.sha256sum.txt.
std::vector<std::string> CompanionChecksumNames(std::string_view path, platform::PathSyntax syntax,
                                                const text::LeadByteSet& lead_bytes,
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
                                  const text::LeadByteSet& lead_bytes, const ExistenceTest& exists);

// The same with this system's path syntax and lead bytes and its existence test (a regular file;
// a folder or a FIFO of that name does not count).
std::string FindCompanionChecksum(const std::string& path);

// ---- Reading ------------------------------------------------------------------------------

// The first line of the file at `path` (formats/FirstLine.h reads it and the digest it gives).
// None when it is no regular file or cannot be opened or read.
std::optional<formats::FirstLine> ReadFirstLine(const std::string& path);

// ---- Saving -------------------------------------------------------------------------------

// The name of the checksum file written for the hashed file at `hashed_path`: its full name with
// ".md5" added, in the same folder.
std::string ChecksumFileName(const std::string& hashed_path);

// The one line of that file: the digest, one space, the hashed file's own name (its bytes as
// they are, neither quoted nor escaped), CR LF.
std::string ChecksumFileLine(std::string_view digest, std::string_view hashed_path,
                             platform::PathSyntax syntax, const text::LeadByteSet& lead_bytes);

// Writes the checksum file for `digest` of the file at `hashed_path`, replacing an older one in
// one step (never leaving it half written) unless that one is read-only. Returns the system's
// reason on failure, or none on success.
std::optional<std::string> SaveChecksumFile(std::string_view digest,
                                            const std::string& hashed_path);

}  // namespace analysis
