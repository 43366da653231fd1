#pragma once
// One line of a checksum list: the forms in which md5sum, sha256sum and their kin, BSD's md5 and
// OpenSSL write a file's digest and name. Names are bytes: they are never decoded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/AsciiCase.h"

namespace formats {

// What a line of a list says: a file's name and its expected digest.
struct ListLine {
  std::string digest;  // 32, 40, 64 or 128 hexadecimal digits, in the letter case of the line
  std::string name;    // the file's name as bytes, with md5sum's escapes undone
};

// The file and digest of one line (without its line end), in one of these forms, where <digest>
// is 32 (MD5), 40 (SHA-1), 64 (SHA-256) or 128 (SHA-512) hexadecimal digits:
//   <digest><space><space or *><name>   as md5sum, sha256sum and the like write it;
//   <digest><space><name>               as this program and BSD's "md5 -r" write it;
//   MD5 (<name>) = <digest>             the tagged form, with MD5, SHA1, SHA256 or SHA512;
//   SHA2-256(<name>)= <digest>          as OpenSSL writes it, with SHA1, SHA256, SHA512,
//                                       SHA2-256 or SHA2-512.
// Tags are read in any letter case, and a tagged line holds a digest of its tag's length (a
// SHA1 tag before 64 digits makes no line). A line that begins with a backslash carries md5sum's
// escapes in its name ("\\", "\n" and "\r" for a backslash, LF and CR); its digest or tag starts
// after that backslash, and any other escape makes it no line of a list. The name is never
// empty. None for blank lines, comments and anything else.
std::optional<ListLine> ParseListLine(std::string_view line);

// ---- The same in parts, for readers of large lists that look at most lines only briefly ----

// The parts of a line as they stand in it, before its name's escapes are undone.
struct ListLineFields {
  std::string_view digest;
  std::string_view name;  // escapes not yet undone
  bool escaped = false;   // the line began with md5sum's backslash
};

// The parts of a line in one of ParseListLine's forms; none where ParseListLine gives none for
// any other reason than its escapes.
std::optional<ListLineFields> SplitListLine(std::string_view line);

// md5sum's escapes undone into `name`: "\\" a backslash, "\n" LF, "\r" CR. False for any other
// escape or a backslash at the end.
bool UnescapeListName(std::string_view escaped, std::string& name);

// False when `line` cannot name a file called `file_name`, told cheaply: an md5sum line without
// escapes ends with its name, and a name that stands for the file ends with the file's name;
// tagged lines (which begin with M or S) and escaped ones may name it anywhere. With
// `ignore_case`, the end is compared ignoring ASCII letter case. Inline: it runs on every line of
// a list, and most lines are for other files.
inline bool MayNameFile(std::string_view line, std::string_view file_name, bool ignore_case) {
  if (line.empty()) return true;
  switch (line.front()) {
    case '\\':
    case 'M':
    case 'm':
    case 'S':
    case 's':
      return true;
    default:
      break;
  }
  if (line.size() < file_name.size()) return false;
  const std::string_view end = line.substr(line.size() - file_name.size());
  return ignore_case ? text::EqualsIgnoringAsciiCase(end, file_name) : end == file_name;
}

}  // namespace formats
