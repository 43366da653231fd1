#include "formats/OsRelease.h"

namespace formats {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Characters that a backslash escapes inside double quotes; before any other the backslash stays.
bool EscapableInDoubleQuotes(char c) {
  return c == '$' || c == '"' || c == '\\' || c == '`';
}

// The value that follows "KEY=" on one line, read as the shell reads an assignment: quoted and
// unquoted pieces joined, ending at an unquoted blank. nullopt when a quote is left open.
std::optional<std::string> UnquoteValue(std::string_view raw) {
  std::string value;
  std::size_t i = 0;
  while (i < raw.size() && !IsBlank(raw[i])) {
    const char c = raw[i++];
    if (c == '\'') {
      const std::size_t close = raw.find('\'', i);
      if (close == std::string_view::npos) return std::nullopt;
      value.append(raw.substr(i, close - i));
      i = close + 1;
    } else if (c == '"') {
      while (i < raw.size() && raw[i] != '"') {
        if (raw[i] == '\\' && i + 1 < raw.size() && EscapableInDoubleQuotes(raw[i + 1])) ++i;
        value.push_back(raw[i++]);
      }
      if (i == raw.size()) return std::nullopt;
      ++i;  // the closing quote
    } else if (c == '\\') {
      if (i < raw.size()) value.push_back(raw[i++]);
    } else {
      value.push_back(c);
    }
  }
  return value;
}

}  // namespace

std::optional<std::string> OsReleaseValue(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || line.substr(0, equals) != key) continue;
    found = UnquoteValue(line.substr(equals + 1));  // a later assignment replaces an earlier one
  }
  return found;
}

std::optional<std::string> PrettyName(
    std::span<const std::optional<std::string>> os_release_texts) {
  for (const auto& text : os_release_texts) {
    if (!text) continue;
    std::optional<std::string> name = OsReleaseValue(*text, "PRETTY_NAME");
    if (!name || name->empty()) return std::nullopt;
    return name;
  }
  return std::nullopt;
}

}  // namespace formats
