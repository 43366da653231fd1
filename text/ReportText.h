#pragma once
// Text from outside (a user ID, a file's or a list's name) as it may stand in a report line: it
// can neither begin a line of its own nor turn the line's text around.

#include <string>
#include <string_view>

namespace text {

// `utf8` with every control character (C0, C1, U+2028, U+2029) and every bidirectional control
// (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) replaced by U+FFFD, as is every byte that
// is no part of a well-formed character.
std::string ForReportLine(std::string_view utf8);

}  // namespace text
