// Comparing the computed digest with the expected one in Edit1, and the Compare button.

#include <string>

#include "analysis/Comparison.h"
#include "app/MessageDialog.h"
#include "app/ReportView.h"
#include "app/Unit1.h"
#include "components/LocalText.h"

void TForm1::CompareAndReport(bool end_of_analysis) {
  const auto outcome = analysis::CompareDigests(FromDisplay(Edit1.text()), CurrentDigest);

  const QString line = ProgramText(analysis::ResultLine(outcome));
  if (analysis::ReplacesLastLine(end_of_analysis, report::LastLine(Memo1).toStdString())) {
    report::ReplaceLast(Memo1, line);
  } else {
    report::Append(Memo1, line);
  }

  // The box is shown over a normal cursor, not the busy one of the analysis.
  if (end_of_analysis && CurrentFileSize >= kBusyCursorSize) SetReportCursorBusy(false);

  const MessageKind kind = outcome == analysis::ComparisonOutcome::kEqual
                               ? MessageKind::kInformation
                               : MessageKind::kWarning;
  ShowMessageAt(this, kind, ProgramText(analysis::ResultBoxText(outcome)),
                ReportBoxPosition(*this, Memo1));
}

void TForm1::Button7Click() {
  if (Edit1.text().isEmpty() || CurrentDigest.empty()) return;
  CompareAndReport(false);
}

void TForm1::UpdateCompareButton() {
  Button7.setEnabled(analysis::CompareButtonEnabled(CurrentDigest, FromDisplay(Edit1.text())));
}
