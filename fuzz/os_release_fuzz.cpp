// Fuzzes the reading of os-release files. Arbitrary bytes as a file: no crash, and a value is
// never longer than the file. The same bytes (line ends taken out) as the value of PRETTY_NAME,
// written the two ways a shell quotes a word: read back as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "formats/OsRelease.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const std::string_view key : {"PRETTY_NAME", "ID", ""}) {
    const std::optional<std::string> value = formats::OsReleaseValue(input, key);
    Require(!value || value->size() <= input.size());
  }
  const std::optional<std::string> texts[] = {std::string(input), std::nullopt};
  const std::optional<std::string> pretty = formats::PrettyName(texts);
  Require(!pretty || (!pretty->empty() && pretty == formats::OsReleaseValue(input, "PRETTY_NAME")));

  std::string word;
  for (const char c : input)
    if (c != '\n' && c != '\r') word.push_back(c);
  std::string single_quoted;
  bool quotable = true;
  for (const char c : word) quotable = quotable && c != '\'';
  if (quotable) {
    single_quoted = "PRETTY_NAME='" + word + "'\n";
    Require(formats::OsReleaseValue(single_quoted, "PRETTY_NAME") == word);
  }
  std::string double_quoted = "# a comment\n  PRETTY_NAME=\"";
  for (const char c : word) {
    if (c == '$' || c == '"' || c == '\\' || c == '`') double_quoted.push_back('\\');
    double_quoted.push_back(c);
  }
  double_quoted += "\"\r\n";
  Require(formats::OsReleaseValue(double_quoted, "PRETTY_NAME") == word);
  return 0;
}
