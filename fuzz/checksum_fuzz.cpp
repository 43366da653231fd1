// Fuzzes the reading of checksum files: the first line and the digest taken from it, and the
// same bytes read as a checksum list, line by line.
//
// Input: one byte that picks the line limit (below 128: that many bytes, so that cut and
// overlong lines are reached with short inputs; else the program's own limits), then the file's
// contents. Besides what the sanitizers catch, every result is checked: the first line is a
// prefix of the file that holds no line end, it respects the limit, and the digest (MD5, SHA-1,
// SHA-256 or SHA-512) agrees with a regular-expression search of the leading and trailing runs
// over the line with double-byte characters masked, and with its tag. As a list, the lines that
// the reader gives, under several byte budgets, are those of a plain split of the bytes it may
// read (of a clear-signed list, those of its signed text), and each line is parsed as the
// regular expressions of the line forms parse it. Which file a listed name stands for is
// listed_digest_fuzz's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "formats/ChecksumLine.h"
#include "formats/FirstLine.h"
#include "formats/ListLineReader.h"
#include "text/AsciiCase.h"
#include "text/LeadBytes.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsLineEnd(char byte) {
  return byte == '\r' || byte == '\n' || byte == '\0';
}

// The line with every character that is no single byte (a double-byte character, a lead byte
// without its second byte) replaced by one byte that is no digit, so that a byte-wise regular
// expression sees characters as the rule does. Single bytes keep their place in the digest.
std::string MaskDoubleBytes(std::string_view line, const text::LeadByteSet& lead_bytes) {
  std::string masked;
  for (std::size_t i = 0; i < line.size();) {
    if (lead_bytes.Contains(line[i])) {
      masked.push_back('#');
      i += 2;
    } else {
      masked.push_back(line[i]);
      ++i;
    }
  }
  return masked;
}

// The length of the digest that a tag at the start of `line` calls for (after md5sum's escape
// mark), by regular expressions of the two spellings; none without a tag.
std::optional<std::size_t> TaggedLength(const std::string& line) {
  static const std::regex bsd("^\\\\?(md5|sha1|sha256|sha512) \\(", std::regex::icase);
  static const std::regex openssl("^\\\\?(sha1|sha256|sha512|sha2-256|sha2-512)\\(",
                                  std::regex::icase);
  std::smatch match;
  if (!std::regex_search(line, match, bsd) && !std::regex_search(line, match, openssl))
    return std::nullopt;
  const std::string tag = text::LowerAscii(match.str(1));
  if (tag == "md5") return 32;
  if (tag == "sha1") return 40;
  if (tag == "sha256" || tag == "sha2-256") return 64;
  return 128;
}

bool IsShaLength(std::size_t length) {
  return length == 40 || length == 64 || length == 128;
}

// The digest by the patterns of the leading and trailing runs: a run of 32 digits at the start,
// else at the end; else a run of 40, 64 or 128 at the start, else at the end unless a tag at
// the line's start calls for another length.
std::string DigestByPatterns(std::string_view line, const text::LeadByteSet& lead_bytes) {
  static const std::regex leading("^[a-fA-F0-9]+");
  static const std::regex trailing("[a-fA-F0-9]+$");
  if (line.size() < 32) return {};
  const std::string masked = MaskDoubleBytes(line, lead_bytes);
  std::smatch lead_match;
  std::smatch trail_match;
  const std::size_t lead = std::regex_search(masked, lead_match, leading)
                               ? static_cast<std::size_t>(lead_match.length(0))
                               : 0;
  const std::size_t trail = std::regex_search(masked, trail_match, trailing)
                                ? static_cast<std::size_t>(trail_match.length(0))
                                : 0;
  if (lead == 32) return lead_match.str(0);
  if (trail == 32) return trail_match.str(0);
  if (IsShaLength(lead)) return lead_match.str(0);
  const auto tagged = TaggedLength(std::string(line));
  if (IsShaLength(trail) && (!tagged || *tagged == trail)) return trail_match.str(0);
  return {};
}

bool IsDigestLength(std::size_t length) {
  return length == 32 || IsShaLength(length);
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void CheckLine(std::string_view contents, std::size_t limit) {
  std::string buffer(contents);
  buffer.push_back('\0');  // fmemopen wants a buffer of at least one byte
  const std::unique_ptr<std::FILE, FileCloser> file(
      fmemopen(buffer.data(), contents.size() + 1, "rb"));
  Require(file != nullptr);
  // The extra NUL at the end of the buffer ends a line the way the end of the file would.
  const auto line = formats::ReadFirstLine(file.get(), limit);
  Require(line.has_value());
  const std::string& text = line->text;
  Require(contents.substr(0, text.size()) == text);
  for (char byte : text) Require(!IsLineEnd(byte));
  if (line->cut) {
    Require(text.size() == limit && contents.size() > limit && !IsLineEnd(contents[limit]));
  } else {
    Require(text.size() <= limit);
    Require(text.size() == contents.size() || IsLineEnd(contents[text.size()]));
  }
  // From the same bytes in memory, the same line.
  const formats::FirstLine in_memory = formats::FirstLineOf(contents, true, limit);
  Require(in_memory.text == text && in_memory.cut == line->cut);

  for (const text::LeadByteSet& lead_bytes : {text::LeadByteSet{}, text::LeadByteSet::Cp932()}) {
    const std::string digest = formats::ExtractDigest(text, lead_bytes);
    Require(digest == DigestByPatterns(text, lead_bytes));
    const std::string expected = formats::ExpectedDigest(*line, lead_bytes);
    if (!line->cut) {
      Require(expected == digest);
    } else {
      Require(expected.empty() ||
              (IsDigestLength(expected.size()) && expected == text.substr(0, expected.size())));
    }
  }
}

// ---- Lists ----------------------------------------------------------------------------------

// md5sum's escapes undone, or none for an unknown escape or a backslash at the end.
std::optional<std::string> UndoEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 1 == text.size()) return std::nullopt;
    const char next = text[++i];
    if (next == '\\') {
      out.push_back('\\');
    } else if (next == 'n') {
      out.push_back('\n');
    } else if (next == 'r') {
      out.push_back('\r');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// A line of a list as the regular expressions of its forms read it. Long lines are not given to
// the regular-expression engine, which recurses once per character.
std::optional<std::optional<formats::ListLine>> ListLineByPatterns(std::string_view line) {
  if (line.size() > 1024) return std::nullopt;
  static const std::regex sum(
      "^(\\\\?)([0-9a-fA-F]{32}|[0-9a-fA-F]{40}|[0-9a-fA-F]{64}|[0-9a-fA-F]{128}) "
      "(?:[ *]([\\s\\S]+)|([^ *][\\s\\S]*))$");
  static const std::regex bsd("^(\\\\?)(md5|sha1|sha256|sha512) \\(([\\s\\S]+)\\) = ([0-9a-f]+)$",
                              std::regex::icase);
  static const std::regex openssl(
      "^(\\\\?)(sha1|sha256|sha512|sha2-256|sha2-512)\\(([\\s\\S]+)\\)= ([0-9a-f]+)$",
      std::regex::icase);
  const std::string text(line);
  std::smatch match;
  std::optional<formats::ListLine> parsed;
  if (std::regex_match(text, match, sum)) {
    parsed = formats::ListLine{match.str(2), match[3].matched ? match.str(3) : match.str(4)};
  } else if (std::regex_match(text, match, bsd) || std::regex_match(text, match, openssl)) {
    // The tag says how long its digest is.
    if (TaggedLength(text) != static_cast<std::size_t>(match.length(4)))
      return std::optional<formats::ListLine>();
    parsed = formats::ListLine{match.str(4), match.str(3)};
  }
  if (parsed && match.length(1) == 1) {
    auto name = UndoEscapes(parsed->name);
    if (!name) return std::optional<formats::ListLine>();
    parsed->name = *name;
  }
  return parsed;
}

std::string WithoutTrailingBlanks(std::string line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

// What a reader gives of lines split plainly: the whole when the first line does not open a
// clear-signed message, else the lines of its signed text with their dash escapes undone. Sets
// `stopped` when the text ends at the signature's armour line.
std::vector<std::string> SignedText(const std::vector<std::string>& lines, bool first_given,
                                    bool& stopped) {
  stopped = false;
  if (!first_given || lines.empty() ||
      WithoutTrailingBlanks(lines[0]) != "-----BEGIN PGP SIGNED MESSAGE-----")
    return lines;
  std::vector<std::string> text;
  std::size_t i = 1;
  while (i < lines.size() && !WithoutTrailingBlanks(lines[i]).empty()) ++i;
  for (++i; i < lines.size(); ++i) {
    if (WithoutTrailingBlanks(lines[i]) == "-----BEGIN PGP SIGNATURE-----") {
      stopped = true;
      break;
    }
    text.push_back(lines[i].rfind("- ", 0) == 0 ? lines[i].substr(2) : lines[i]);
  }
  return text;
}

// The lines of `contents` by a plain split, as a reader with `budget` bytes and `limit` should
// give them.
std::vector<std::string> SplitLines(std::string_view contents, std::int64_t budget,
                                    std::size_t limit, bool& stopped) {
  const bool whole = static_cast<std::int64_t>(contents.size()) < budget;
  const std::string_view readable =
      whole ? contents : contents.substr(0, static_cast<std::size_t>(budget));
  std::vector<std::string> lines;
  bool first = true;
  bool first_given = false;
  for (std::size_t start = 0; start < readable.size();) {
    std::size_t end = readable.find('\n', start);
    if (end == std::string_view::npos) {
      if (!whole) break;  // cut by the budget
      end = readable.size();
    }
    std::string line(readable.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool skipped = line.size() > limit;
    if (!skipped && first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!skipped && first) first_given = true;
    first = false;
    if (!skipped) lines.push_back(line);
  }
  return SignedText(lines, first_given, stopped);
}

using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenBytes(std::string& buffer) {
  File file(fmemopen(buffer.data(), buffer.size(), "rb"));
  Require(file != nullptr);
  return file;
}

void CheckList(std::string_view contents, std::size_t limit) {
  if (contents.empty()) return;  // fmemopen wants at least one byte
  std::string buffer(contents);
  const std::int64_t size = static_cast<std::int64_t>(contents.size());
  for (const std::int64_t budget : {size / 2, size, size + 1}) {
    bool stopped = false;
    const std::vector<std::string> expected = SplitLines(contents, budget, limit, stopped);

    std::int64_t bytes_left = budget;
    const File file = OpenBytes(buffer);
    formats::ListLineReader reader(file.get(), bytes_left, limit);
    std::vector<std::string> lines;
    while (const auto line = reader.Next()) lines.emplace_back(*line);
    Require(lines == expected);
    // Read once into memory within the same budget, the list gives the same lines.
    std::int64_t memory_left = budget;
    const File again = OpenBytes(buffer);
    const formats::ListBytes bytes = formats::ReadListBytes(again.get(), memory_left);
    Require(bytes.whole == (budget > size));
    formats::ListLineReader from_memory(bytes, limit);
    std::vector<std::string> memory_lines;
    while (const auto line = from_memory.Next()) memory_lines.emplace_back(*line);
    Require(memory_lines == expected);
    // The reader takes every byte it may: all of a file shorter than its budget, else the budget;
    // a clear-signed list no more than up to its signature.
    const std::int64_t all_taken = std::max<std::int64_t>(budget - size, 0);
    Require(stopped ? bytes_left >= all_taken && bytes_left <= budget : bytes_left == all_taken);

    for (const std::string& line : lines) {
      const auto parsed = formats::ParseListLine(line);
      const auto by_patterns = ListLineByPatterns(line);
      if (by_patterns) {
        Require(parsed.has_value() == by_patterns->has_value());
        if (parsed) {
          Require(parsed->digest == (*by_patterns)->digest);
          Require(parsed->name == (*by_patterns)->name);
        }
      }
      if (parsed) Require(IsDigestLength(parsed->digest.size()) && !parsed->name.empty());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t limit = data[0] < 128 ? data[0] : formats::kFirstLineLimit;
  const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckLine(contents, limit);
  CheckList(contents, data[0] < 128 ? data[0] : formats::kListLineLimit);
  // Any bytes at all, line ends included, as a line: no crash, and a digest is 32, 40, 64 or 128
  // digits from the start or the end.
  for (const text::LeadByteSet& lead_bytes : {text::LeadByteSet{}, text::LeadByteSet::Cp932()}) {
    const std::string digest = formats::ExtractDigest(contents, lead_bytes);
    const std::size_t n = digest.size();
    Require(digest.empty() ||
            (IsDigestLength(n) &&
             (contents.substr(0, n) == digest || contents.substr(contents.size() - n) == digest)));
  }
  return 0;
}
