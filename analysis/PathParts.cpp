#include "analysis/PathParts.h"

namespace analysis {
namespace {

// Calls `visit(position)` for every single-byte character of `text`, stepping over double-byte
// characters whole. Stops at a NUL byte and at a lead byte that has no byte after it.
template <typename Visit>
void ForEachSingleByteChar(std::string_view text, const text::LeadByteSet& lead_bytes,
                           Visit visit) {
  for (std::size_t i = 0; i < text.size() && text[i] != '\0';) {
    if (lead_bytes.Contains(text[i])) {
      if (i + 1 >= text.size() || text[i + 1] == '\0') return;
      i += 2;
      continue;
    }
    visit(i);
    ++i;
  }
}

bool HasDrive(std::string_view path, platform::PathSyntax syntax,
              const text::LeadByteSet& lead_bytes) {
  return syntax.has_drive && path.size() >= 2 && path[1] == ':' && path[0] != '\0' &&
         !lead_bytes.Contains(path[0]);
}

}  // namespace

std::optional<std::size_t> FindLastCharMB(std::string_view text, char ch,
                                          const text::LeadByteSet& lead_bytes) {
  std::optional<std::size_t> found;
  ForEachSingleByteChar(text, lead_bytes, [&](std::size_t i) {
    if (text[i] == ch) found = i;
  });
  return found;
}

std::optional<std::size_t> FindLastSeparator(std::string_view path, platform::PathSyntax syntax,
                                             const text::LeadByteSet& lead_bytes) {
  std::optional<std::size_t> found;
  ForEachSingleByteChar(path, lead_bytes, [&](std::size_t i) {
    if (syntax.IsSeparator(path[i])) found = i;
  });
  return found;
}

PathParts SplitPath(std::string_view path, platform::PathSyntax syntax,
                    const text::LeadByteSet& lead_bytes) {
  PathParts parts;
  const std::size_t drive_end = HasDrive(path, syntax, lead_bytes) ? 2 : 0;
  parts.drive = path.substr(0, drive_end);
  const std::string_view rest = path.substr(drive_end);

  const auto separator = FindLastSeparator(rest, syntax, lead_bytes);
  const std::size_t name_begin = separator ? *separator + 1 : 0;
  parts.directory = rest.substr(0, name_begin);
  const std::string_view name = rest.substr(name_begin);

  const auto dot = FindLastCharMB(name, '.', lead_bytes);
  parts.base_name = name.substr(0, dot.value_or(name.size()));
  parts.extension = name.substr(dot.value_or(name.size()));
  return parts;
}

std::string FileNamePart(std::string_view path, platform::PathSyntax syntax,
                         const text::LeadByteSet& lead_bytes) {
  const PathParts parts = SplitPath(path, syntax, lead_bytes);
  return parts.base_name + parts.extension;
}

}  // namespace analysis
