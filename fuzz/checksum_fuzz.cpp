// Fuzzes the reading of a checksum file's first line and the digest taken from it.
//
// Input: one byte that picks the line limit (below 128: that many bytes, so that cut lines are
// reached with short inputs; else the program's own limit), then the file's contents. Besides
// what the sanitizers catch, every result is checked: the line is a prefix of the file that
// holds no line end, it respects the limit, and the digest agrees with a regular-expression
// search of the two patterns over the line with double-byte characters masked.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <string_view>

#include "analysis/ChecksumFile.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t limit = data[0] < 128 ? data[0] : analysis::kFirstLineLimit;
  const std::string_view contents(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckLine(contents, limit);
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
