#include "formats/LineTag.h"

#include "text/AsciiCase.h"

namespace formats {
namespace {

struct TagForm {
  std::string_view head;  // lower case
  HashKind kind;
  std::string_view tail;
};

constexpr std::string_view kBsdTail = ") = ";
constexpr std::string_view kOpensslTail = ")= ";

// No head is a prefix of another, so at most one entry can match and their order does not matter.
constexpr TagForm kTagForms[] = {
    {"md5 (", HashKind::kMd5, kBsdTail},
    {"sha1 (", HashKind::kSha1, kBsdTail},
    {"sha256 (", HashKind::kSha256, kBsdTail},
    {"sha512 (", HashKind::kSha512, kBsdTail},
    {"sha1(", HashKind::kSha1, kOpensslTail},
    {"sha256(", HashKind::kSha256, kOpensslTail},
    {"sha512(", HashKind::kSha512, kOpensslTail},
    {"sha2-256(", HashKind::kSha256, kOpensslTail},
    {"sha2-512(", HashKind::kSha512, kOpensslTail},
};

}  // namespace

std::optional<LineTag> ReadLineTag(std::string_view line) {
  // Every tag begins with 'M' or 'S': most lines are told apart at their first byte.
  if (line.empty()) return std::nullopt;
  const char first = text::LowerAscii(line.front());
  if (first != 'm' && first != 's') return std::nullopt;
  for (const TagForm& form : kTagForms) {
    // "SHA256 (a.iso) = ..." matches "sha256 (" and gives a head of 8, the offset of "a.iso".
    if (text::StartsWithIgnoringAsciiCase(line, form.head))
      return LineTag{form.kind, form.head.size(), form.tail};
  }
  return std::nullopt;
}

}  // namespace formats
