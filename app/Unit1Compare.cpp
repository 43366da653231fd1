// Comparing the computed digest with the expected one in Edit1, and the Compare button.

#include <optional>
#include <string>

#include "analysis/Comparison.h"
#include "app/Scopes.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"

bool TForm1::CompareAndReport(bool end_of_analysis) {
  // A SHA digest is compared with the digest of its own hash, anything else with MD5's; a SHA
  // digest whose hash has not been computed is not compared at all.
  const std::string expected = FromDisplay(Edit1.Text());
  const std::optional<digest::HashKind> kind = analysis::ExpectedShaKind(expected);
  std::string computed = CurrentDigest;
  if (kind) {
    const auto found = CurrentShaDigests.find(*kind);
    if (found == CurrentShaDigests.end()) return false;
    computed = found->second;
  }
  const auto outcome = analysis::CompareDigests(expected, computed);

  const std::string line(analysis::ResultLine(outcome));
  if (analysis::ReplacesLastLine(end_of_analysis, Memo1.LastLine())) {
    Memo1.ReplaceLast(line);
  } else {
    Memo1.Append(line);
  }

  // The box is shown over a normal cursor, not the busy one of the analysis.
  std::optional<ReportCursorScope> normal_cursor;
  if (end_of_analysis && CurrentFileSize >= kBusyCursorSize)
    normal_cursor.emplace(Memo1, TCursor::crDefault);

  if (signature_rejected_ && outcome == analysis::ComparisonOutcome::kEqual) {
    ShowRejectedSignature();
    return true;
  }
  const TMsgDlgType type = outcome == analysis::ComparisonOutcome::kEqual
                               ? TMsgDlgType::mtInformation
                               : TMsgDlgType::mtWarning;
  MessageDlgPos(this, std::string(analysis::ResultBoxText(outcome)), type, ReportBoxPosition());
  return false;
}

void TForm1::Button7Click() {
  if (Edit1.Text().empty() || !DigestAtHand()) return;
  // The hash that the expected digest calls for is computed first when it is not at hand.
  if (!ObtainExpectedKindDigest(Button7)) return;
  CompareAndReport(false);
}

void TForm1::UpdateCompareButton() {
  Button7.SetEnabled(DigestAtHand() &&
                     analysis::CompareButtonEnabled(CurrentDigest, FromDisplay(Edit1.Text())));
}

bool TForm1::DigestAtHand() const {
  return !CurrentDigest.empty() && (!analysing_ || digest_of_analysed_file_);
}
