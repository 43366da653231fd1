// Comparing the computed digest with the expected one in Edit1, and the Compare button.

#include <string>

#include "analysis/Comparison.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"

void TForm1::CompareAndReport(bool end_of_analysis) {
  const auto outcome = analysis::CompareDigests(FromDisplay(Edit1.Text()), CurrentDigest);

  const std::string line(analysis::ResultLine(outcome));
  if (analysis::ReplacesLastLine(end_of_analysis, Memo1.LastLine())) {
    Memo1.ReplaceLast(line);
  } else {
    Memo1.Append(line);
  }

  // The box is shown over a normal cursor, not the busy one of the analysis.
  if (end_of_analysis && CurrentFileSize >= kBusyCursorSize) SetReportCursorBusy(false);

  const TMsgDlgType type = outcome == analysis::ComparisonOutcome::kEqual
                               ? TMsgDlgType::mtInformation
                               : TMsgDlgType::mtWarning;
  MessageDlgPos(this, std::string(analysis::ResultBoxText(outcome)), type, ReportBoxPosition());
}

void TForm1::Button7Click() {
  if (Edit1.Text().empty() || CurrentDigest.empty()) return;
  CompareAndReport(false);
}

void TForm1::UpdateCompareButton() {
  Button7.SetEnabled(analysis::CompareButtonEnabled(CurrentDigest, FromDisplay(Edit1.Text())));
}
