// OpenPGP signatures: the report's lines for a checked signature, the warning for one that
// rejects what it signs, and a detached signature dropped onto the field, checked over the file
// that was hashed as a SHA digest asked for later is: the file read again from its start.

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
  const std::string path = CurrentDigestPath;
  std::shared_ptr<verify::StreamCheck> check;
  std::optional<verify::Verdict> verdict;
  RereadWithProgress(
      Edit1,
      [&] {
        const auto found = AwayFromWindow([find = FindSignatureVerifier] {
                             return find();
                           }).value_or(std::nullopt);
        check = std::make_shared<verify::StreamCheck>(found, signature);
      },
      [&] {
        if (!ReadFileWithProgress(path, [check](const unsigned char* data, std::size_t size) {
              return check->Feed(data, size);
            })) {
          check->Abandon();
          return false;
        }
        verdict = AwayFromWindow([check] { return check->Finish(); });
        return verdict.has_value();
      },
      [&](bool) {
        if (!verdict) return;
        ReportSignature(path, *verdict);
        if (analysis::SignatureRejects(*verdict) && !closing_) ShowRejectedSignature();
      });
}
