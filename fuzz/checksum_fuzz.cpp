// Fuzzes the reading of checksum files: the first line and the digest taken from it, and the
// same bytes read as a checksum list, line by line, for the line that names a file.
//
// Input: one byte that picks the line limit (below 128: that many bytes, so that cut and
// overlong lines are reached with short inputs; else the program's own limits), then the file's
// contents. Besides what the sanitizers catch, every result is checked: the first line is a
// prefix of the file that holds no line end, it respects the limit, and the digest agrees with a
// regular-expression search of the two patterns over the line with double-byte characters
// masked. As a list, the lines that the reader gives, under several byte budgets, are those of
// a plain split of the bytes it may read; each line is parsed as the regular expressions of the
// two line forms parse it; a name relates to a file as the long way through the normal form of
// its folder says; and the digest found for a file is that of the first of those lines naming
// it by its path, else by its bare name.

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

#include "analysis/ChecksumFile.h"
#include "analysis/ChecksumList.h"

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
std::string MaskDoubleBytes(std::string_view line, const platform::LeadByteSet& lead_bytes) {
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

// The digest by the two patterns: leftmost match, greedy '+', a length of exactly 32 accepted.
std::string DigestByPatterns(std::string_view line, const platform::LeadByteSet& lead_bytes) {
  static const std::regex leading(
      "^[a-fA-F0-9][a-fA-F0-9][a-fA-F0-9][a-fA-F0-9][a-fA-F0-9][a-fA-F0-9]+");
  static const std::regex trailing(
      "[a-fA-F0-9][a-fA-F0-9][a-fA-F0-9][a-fA-F0-9][a-fA-F0-9][a-fA-F0-9]+$");
  if (line.size() < 32) return {};
  const std::string masked = MaskDoubleBytes(line, lead_bytes);
  for (const std::regex* pattern : {&leading, &trailing}) {
    std::smatch match;
    if (std::regex_search(masked, match, *pattern) && match.length(0) == 32) return match.str(0);
  }
  return {};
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
  const auto line = analysis::ReadFirstLine(file.get(), limit);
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

  for (const platform::LeadByteSet& lead_bytes :
       {platform::LeadByteSet{}, platform::LeadByteSet::Cp932()}) {
    const std::string digest = analysis::ExtractDigest(text, lead_bytes);
    Require(digest == DigestByPatterns(text, lead_bytes));
    const std::string expected = analysis::ExpectedDigest(*line, lead_bytes);
    if (!line->cut) {
      Require(expected == digest);
    } else {
      Require(expected.empty() || expected == text.substr(0, 32));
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

// A line of a list as the two forms' regular expressions read it. Long lines are not given to
// the regular-expression engine, which recurses once per character.
std::optional<std::optional<analysis::ListLine>> ListLineByPatterns(std::string_view line) {
  if (line.size() > 1024) return std::nullopt;
  static const std::regex md5sum("^(\\\\?)([0-9a-fA-F]{32}) (?:[ *]([\\s\\S]+)|([^ *][\\s\\S]*))$");
  static const std::regex tagged("^(\\\\?)[Mm][Dd]5 \\(([\\s\\S]+)\\) = ([0-9a-fA-F]{32})$");
  const std::string text(line);
  std::smatch match;
  std::optional<analysis::ListLine> parsed;
  if (std::regex_match(text, match, md5sum)) {
    parsed = analysis::ListLine{match.str(2), match[3].matched ? match.str(3) : match.str(4)};
  } else if (std::regex_match(text, match, tagged)) {
    parsed = analysis::ListLine{match.str(3), match.str(2)};
  }
  if (parsed && match.length(1) == 1) {
    auto name = UndoEscapes(parsed->name);
    if (!name) return std::optional<analysis::ListLine>();
    parsed->name = *name;
  }
  return parsed;
}

// How a name relates to a file, worked out the long way: the name's folder part joined to the
// list's folder (unless absolute) and brought to normal form, then compared.
analysis::NameMatch MatchByNormalForm(const std::string& name, std::string_view list_folder,
                                      const analysis::ListedFile& file) {
  const std::size_t slash = name.rfind('/');
  const std::string own_name = slash == std::string::npos ? name : name.substr(slash + 1);
  if (own_name != file.name) return analysis::NameMatch::kNone;
  const std::string folder_part = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const bool absolute = !folder_part.empty() && folder_part[0] == '/';
  const std::string joined = absolute ? folder_part : std::string(list_folder) + "/" + folder_part;
  if (analysis::NormalFolder(joined) == file.folder) return analysis::NameMatch::kOwnPath;
  if (absolute) return analysis::NameMatch::kNone;
  // Bare: nothing but "." components and slashes before the name.
  for (std::size_t i = 0; i < folder_part.size(); ++i) {
    const bool dot_component = folder_part[i] == '.' && (i == 0 || folder_part[i - 1] == '/') &&
                               i + 1 < folder_part.size() && folder_part[i + 1] == '/';
    if (folder_part[i] != '/' && !dot_component) return analysis::NameMatch::kNone;
  }
  return analysis::NameMatch::kBareName;
}

// The lines of `contents` by a plain split, as a reader with `budget` bytes and `limit` should
// give them.
std::vector<std::string> SplitLines(std::string_view contents, std::int64_t budget,
                                    std::size_t limit) {
  const bool whole = static_cast<std::int64_t>(contents.size()) < budget;
  const std::string_view readable =
      whole ? contents : contents.substr(0, static_cast<std::size_t>(budget));
  std::vector<std::string> lines;
  bool first = true;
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
    first = false;
    if (!skipped) lines.push_back(line);
  }
  return lines;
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
    const std::vector<std::string> expected = SplitLines(contents, budget, limit);

    std::int64_t bytes_left = budget;
    const File file = OpenBytes(buffer);
    analysis::ListLineReader reader(file.get(), bytes_left, limit);
    std::vector<std::string> lines;
    while (const auto line = reader.Next()) lines.emplace_back(*line);
    Require(lines == expected);
    // The reader takes every byte it may: all of a file shorter than its budget, else the budget.
    Require(bytes_left == std::max<std::int64_t>(budget - size, 0));

    for (const std::string& line : lines) {
      const auto parsed = analysis::ParseListLine(line);
      const auto by_patterns = ListLineByPatterns(line);
      if (by_patterns) {
        Require(parsed.has_value() == by_patterns->has_value());
        if (parsed) {
          Require(parsed->digest == (*by_patterns)->digest);
          Require(parsed->name == (*by_patterns)->name);
        }
      }
      if (parsed) Require(parsed->digest.size() == 32 && !parsed->name.empty());
    }

    for (const analysis::ListedFile& target :
         {analysis::ListedFile{"/d", "a.iso"}, analysis::ListedFile{"/d/s", "a\\b\nc"}}) {
      for (const std::string_view list_folder : {"/", "/d", "/d/s", "/e"}) {
        std::optional<std::string> own;
        std::optional<std::string> bare;
        for (const std::string& line : lines) {
          const auto parsed = analysis::ParseListLine(line);
          if (!parsed) continue;
          const auto match = analysis::MatchListedName(parsed->name, list_folder, target);
          Require(match == MatchByNormalForm(parsed->name, list_folder, target));
          if (match == analysis::NameMatch::kOwnPath && !own) own = parsed->digest;
          if (match == analysis::NameMatch::kBareName && !bare) bare = parsed->digest;
        }
        std::int64_t left = budget;
        const File list = OpenBytes(buffer);
        const auto digest =
            analysis::FindListedDigest(list.get(), list_folder, target, left, limit);
        Require(digest == (own ? own : bare));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t limit = data[0] < 128 ? data[0] : analysis::kFirstLineLimit;
  const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckLine(contents, limit);
  CheckList(contents, data[0] < 128 ? data[0] : analysis::kListLineLimit);
  // Any bytes at all, line ends included, as a line: no crash, and a digest is 32 digits from
  // the start or the end.
  for (const platform::LeadByteSet& lead_bytes :
       {platform::LeadByteSet{}, platform::LeadByteSet::Cp932()}) {
    const std::string digest = analysis::ExtractDigest(contents, lead_bytes);
    Require(digest.empty() ||
            (digest.size() == 32 && (contents.substr(0, 32) == digest ||
                                     contents.substr(contents.size() - 32) == digest)));
  }
  return 0;
}
