#include "formats/ChecksumLine.h"

#include <algorithm>

#include "formats/LineTag.h"
#include "text/Hex.h"

namespace formats {
namespace {

using text::IsHexDigit;

// The longest digest: a leading run of digits is counted no further than one beyond it.
constexpr std::size_t kLongestDigest = DigestDigits(HashKind::kSha512);

bool AllHexDigits(std::string_view text) {
  // A plain loop: the test is inlined, which matters at a million lines.
  for (const char byte : text)
    if (!IsHexDigit(byte)) return false;
  return true;
}

// The number of hexadecimal digits that begin `line`, counted up to one more than the longest
// digest.
std::size_t LeadingDigits(std::string_view line) {
  const std::size_t most = std::min(line.size(), kLongestDigest + 1);
  std::size_t count = 0;
  while (count < most && IsHexDigit(line[count])) ++count;
  return count;
}

}  // namespace

std::optional<ListLineFields> SplitListLine(std::string_view line) {
  ListLineFields fields;
  if (!line.empty() && line.front() == '\\') {
    fields.escaped = true;
    line.remove_prefix(1);
  }
  // <digest><space>[<space or *>]<name>, the digest of 32, 40, 64 or 128 digits
  const std::size_t digits = LeadingDigits(line);
  if (HashKindOfDigits(digits) && line.size() > digits + 1 && line[digits] == ' ') {
    std::string_view name = line.substr(digits + 1);
    if (name.front() == ' ' || name.front() == '*') name.remove_prefix(1);
    if (name.empty()) return std::nullopt;
    fields.digest = line.substr(0, digits);
    fields.name = name;
    return fields;
  }
  // MD5 (<name>) = <digest>, SHA256 (<name>) = <digest>, SHA2-256(<name>)= <digest>, ...: the
  // digest has the length of the tag's hash and follows the tail at once.
  if (const auto tag = ReadLineTag(line)) {
    const std::size_t length = DigestDigits(tag->kind);
    if (line.size() <= tag->head + tag->tail.size() + length) return std::nullopt;
    const std::size_t digest_at = line.size() - length;
    const std::size_t tail_at = digest_at - tag->tail.size();
    if (line.substr(tail_at, tag->tail.size()) != tag->tail ||
        !AllHexDigits(line.substr(digest_at)))
      return std::nullopt;
    fields.digest = line.substr(digest_at);
    fields.name = line.substr(tag->head, tail_at - tag->head);
    return fields;
  }
  return std::nullopt;
}

bool UnescapeListName(std::string_view escaped, std::string& name) {
  name.clear();
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      name.push_back(escaped[i]);
      continue;
    }
    if (++i == escaped.size()) return false;
    switch (escaped[i]) {
      case '\\':
        name.push_back('\\');
        break;
      case 'n':
        name.push_back('\n');
        break;
      case 'r':
        name.push_back('\r');
        break;
      default:
        return false;
    }
  }
  return true;
}

std::optional<ListLine> ParseListLine(std::string_view line) {
  const auto fields = SplitListLine(line);
  if (!fields) return std::nullopt;
  ListLine parsed{std::string(fields->digest), {}};
  if (!fields->escaped) {
    parsed.name = fields->name;
  } else if (!UnescapeListName(fields->name, parsed.name)) {
    return std::nullopt;
  }
  return parsed;
}

}  // namespace formats
