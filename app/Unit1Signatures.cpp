// OpenPGP signatures: the report's lines for a checked signature, the warning for one that
// rejects what it signs, and a detached signature dropped onto the field, checked over the file
// that was hashed.

#include <memory>
#include <optional>
#include <string>

#include "analysis/PathParts.h"
#include "analysis/SignatureReport.h"
#include "app/Scopes.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"
#include "platform/FileSystem.h"
#include "platform/LeadBytes.h"
#include "platform/PathSyntax.h"

void TForm1::ReportSignature(const std::string& signed_path, const verify::Verdict& verdict) {
  const std::string name = ForReportLine(analysis::FileNamePart(
      signed_path, platform::NativePathSyntax(), platform::SystemLeadBytes()));
  // The verifier's words (the user ID) are UTF-8 whatever the locale.
  for (const std::string& line : analysis::SignatureLines(name, verdict)) ReportLine(line);
}

void TForm1::ShowRejectedSignature() {
  std::optional<ReportCursorScope> normal_cursor;
  if (analysing_ && CurrentFileSize >= kBusyCursorSize)
    normal_cursor.emplace(Memo1, TCursor::crDefault);
  MessageDlgPos(this, "署名が正しくありません！", TMsgDlgType::mtWarning, ReportBoxPosition());
}

void TForm1::CheckDroppedSignature(const std::string& signature) {
  if (CurrentDigestPath.empty() || closing_) return;
  // As for a SHA digest asked for after the analysis: the buttons off, the bar and Cancel, drops
  // onto the report waiting, the file read again from its start.
  const ValueScope<bool> busy(analysing_, true);
  for (TButton* button : {&Button1, &Button2, &Button3, &Button4, &Button6, &Button7})
    button->SetEnabled(false);
  ProgressBar1.SetPosition(0);
  Update();
  ProcessMessages();
  const std::string path = CurrentDigestPath;
  const auto found =
      AwayFromWindow([find = FindSignatureVerifier] { return find(); }).value_or(std::nullopt);
  auto check = std::make_shared<verify::StreamCheck>(found, signature);
  std::optional<verify::Verdict> verdict;
  if (!closing_) {
    std::optional<ReportCursorScope> busy_cursor;
    if (CurrentFileSize >= kBusyCursorSize) busy_cursor.emplace(Memo1, TCursor::crHourGlass);
    Button5.SetEnabled(true);
    Button5.SetFocus();
    const bool read_whole = ReadFileWithProgress(
        path,
        [check](const unsigned char* data, std::size_t size) { return check->Feed(data, size); });
    Button5.SetEnabled(false);
    if (read_whole) {
      verdict = AwayFromWindow([check] { return check->Finish(); });
    } else {
      check->Abandon();
    }
  }
  ProgressBar1.SetPosition(0);
  if (verdict) {
    ReportSignature(path, *verdict);
    if (analysis::SignatureRejects(*verdict) && !closing_) ShowRejectedSignature();
  }
  if (ReadFailure() && !closing_) ShowReadFailure();
  for (TButton* button : {&Button1, &Button2, &Button3}) button->SetEnabled(true);
  Button4.SetEnabled(!CurrentDigest.empty());
  Button6.SetEnabled(!CurrentDigest.empty());
  UpdateCompareButton();
  Edit1.SetFocus();
}
