/*
 * Turns a digest comparison into an outcome, and the outcome into the texts for the report and the
 * message box; from plain strings it also decides when a comparison may run and where its result
 * goes. No state is kept. IsResultLine recognises what ResultLine wrote, so both texts there must
 * go on containing kResultMarker, or ReplacesLastLine would no longer find an earlier result.
 */
#include "analysis/Comparison.h"

#include "text/AsciiCase.h"

namespace analysis {

ComparisonOutcome CompareDigests(std::string_view expected, std::string_view computed) {
  return text::EqualsIgnoringAsciiCase(expected, computed) ? ComparisonOutcome::kEqual
                                                           : ComparisonOutcome::kDifferent;
}

std::string_view ResultLine(ComparisonOutcome outcome) {
  return outcome == ComparisonOutcome::kEqual ? "・比較結果：ハッシュ値が一致しました！"
                                              : "・比較結果：ハッシュ値が一致しません！";
}

std::string_view ResultBoxText(ComparisonOutcome outcome) {
  return outcome == ComparisonOutcome::kEqual ? "ハッシュ値（MD5）が一致しました。"
                                              : "ハッシュ値（MD5）が一致しません。";
}

bool IsResultLine(std::string_view line) {
  return line.find(kResultMarker) != std::string_view::npos;
}

bool ReplacesLastLine(bool end_of_analysis, std::string_view last_line) {
  return !end_of_analysis && IsResultLine(last_line);
}

bool CompareButtonEnabled(std::string_view current_digest, std::string_view expected) {
  return !current_digest.empty() && digest::HashKindOfDigest(expected).has_value();
}

std::optional<digest::HashKind> ExpectedShaKind(std::string_view expected) {
  const auto kind = digest::HashKindOfDigest(expected);
  // An MD5 digest and an unrecognised text both end as nullopt, so a caller cannot tell the two
  // apart by this result.
  if (!kind || *kind == digest::HashKind::kMd5) return std::nullopt;
  return kind;
}

}  // namespace analysis
