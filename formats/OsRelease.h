#pragma once
// The os-release file (os-release(5)) that names a POSIX system's distribution: shell-style
// assignments, one a line.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace formats {

// The value of `key` in the text of an os-release file: the last assignment of the key, with
// its quotes and backslash escapes taken off as os-release(5) describes (shell style). nullopt
// when the key is not assigned or its value is malformed (a quote left open).
std::optional<std::string> OsReleaseValue(std::string_view text, std::string_view key);

// PRETTY_NAME from the texts of the os-release files in the order they are looked for (a file
// that does not exist as nullopt): the first existing file alone counts, as os-release(5) asks.
// nullopt when that file names no system, or when no file exists.
std::optional<std::string> PrettyName(std::span<const std::optional<std::string>> os_release_texts);

}  // namespace formats
