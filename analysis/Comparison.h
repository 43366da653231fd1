#pragma once
// Comparing the computed digest with the expected one, and the texts that tell the outcome.
// Texts are UTF-8, as the window shows them.

#include <optional>
#include <string_view>

#include "digest/HashKind.h"

namespace analysis {

enum class ComparisonOutcome { kEqual, kDifferent };

// Equal when the two texts are the same after lower-casing their ASCII letters; nothing is
// trimmed and neither text is checked for being a digest. Other bytes compare as they are, so no
// text with anything but digits and letters a-f can equal a digest.
ComparisonOutcome CompareDigests(std::string_view expected, std::string_view computed);

// Every result line begins with this marker; a report line that holds it anywhere is a result
// line.
inline constexpr std::string_view kResultMarker = "・比較結果：";

// The report line of an outcome.
std::string_view ResultLine(ComparisonOutcome outcome);

// The text of the message box of an outcome.
std::string_view ResultBoxText(ComparisonOutcome outcome);

// True when `line` is a result line.
bool IsResultLine(std::string_view line);

// Whether a comparison result goes in place of the report's last line: never at the end of an
// analysis (the digest line is last then), otherwise when the last line is an earlier result.
bool ReplacesLastLine(bool end_of_analysis, std::string_view last_line);

// Whether Compare can be pressed: a digest has been computed and the expected text is a digest of
// one of the four hashes, exactly 32, 40, 64 or 128 hexadecimal digits ("0"-"9", "a"-"f",
// "A"-"F"). For a SHA digest the file is hashed with that hash first when its digest is not at
// hand (see ExpectedShaKind).
bool CompareButtonEnabled(std::string_view current_digest, std::string_view expected);

// The SHA hash that an expected text calls for: SHA-1, SHA-256 or SHA-512 when the text is a
// digest of 40, 64 or 128 hexadecimal digits (either letter case). None for an MD5 digest and for
// any other text: those are compared with the MD5 digest, as always.
std::optional<digest::HashKind> ExpectedShaKind(std::string_view expected);

}  // namespace analysis
