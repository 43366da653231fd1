#pragma once
// The one rule for text from outside the program (a user ID, the name of a file or a list) that
// goes into a line of the report: it stays on its line and shows every character it holds.

#include <string>
#include <string_view>

namespace text {

// Whether `code` would break a report line or hide what follows it: the control characters
// (C0, DEL, C1), the line and paragraph separators (U+2028, U+2029), and the bidirectional
// controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), which can make a line show its
// characters in another order than they are written.
bool BreaksReportLine(char32_t code);

// `utf8` as a report line's part: each character that BreaksReportLine becomes U+FFFD, and so
// does each byte that is no part of a well-formed UTF-8 character, one for each byte, so that no
// over-long or cut-off form of a control can pass. Valid UTF-8 out, never a line break.
std::string ForReportLine(std::string_view utf8);

}  // namespace text
