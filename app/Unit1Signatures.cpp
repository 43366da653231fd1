// OpenPGP signatures: the report's lines for a checked signature, the warning for one that
// rejects what it signs, and a detached signature dropped onto the field, checked over the file
// that was hashed as a SHA digest asked for later is: the file read again from its start.

#include <memory>
#include <optional>
#include <string>

#include "analysis/KeyOrigin.h"
#include "analysis/PathParts.h"
#include "analysis/SignatureReport.h"
#include "app/Scopes.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"
#include "platform/FileSystem.h"
#include "platform/LeadBytes.h"
#include "platform/PathSyntax.h"
#include "verify/StreamCheck.h"

void TForm1::ReportSignature(const std::string& signed_path,
                             const analysis::Signatures& signatures) {
  const std::string name = ForReportLine(analysis::FileNamePart(
      signed_path, platform::NativePathSyntax(), platform::SystemLeadBytes()));
  // The verifier's words (the user ID) are UTF-8 whatever the locale.
  for (const std::string& line : analysis::SignatureLines(name, signatures)) ReportLine(line);
  if (analysis::SignaturesReject(signatures)) signature_rejected_ = true;
}

void TForm1::ShowRejectedSignature() {
  std::optional<ReportCursorScope> normal_cursor;
  if (analysing_ && CurrentFileSize >= kBusyCursorSize)
    normal_cursor.emplace(Memo1, TCursor::crDefault);
  MessageDlgPos(this, "署名が正しくありません！", TMsgDlgType::mtWarning, ReportBoxPosition());
}

void TForm1::ShowFileChanged() {
  std::optional<ReportCursorScope> normal_cursor;
  if (analysing_ && CurrentFileSize >= kBusyCursorSize)
    normal_cursor.emplace(Memo1, TCursor::crDefault);
  MessageDlgPos(this, "ファイルが変わっています。もう一度ドロップして下さい。",
                TMsgDlgType::mtWarning, ReportBoxPosition());
}

void TForm1::CheckDroppedSignature(const std::string& signature) {
  const std::string path = CurrentDigestPath;
  std::shared_ptr<verify::StreamCheck> check;
  std::optional<verify::Verifier> verifier;
  std::optional<verify::Verdict> verdict;
  RereadWithProgress(
      Edit1, [] {},
      [&] {
        // The keyrings are looked at while Cancel is offered: a medium that hangs holds nothing up.
        auto found = AwayFromWindow([find = FindSignatureVerifier] { return find(); });
        if (!found) return false;
        verifier = std::move(*found);
        check = std::make_shared<verify::StreamCheck>(verifier, signature);
        if (!ReadFileWithProgress(path, [check](const unsigned char* data, std::size_t size) {
              return check->Feed(data, size);
            })) {
          check->Abandon();
          return false;
        }
        // The verifier saw other bytes than those that the report's digest is of.
        if (FileChanged()) {
          check->Abandon();
          verdict =
              verify::Verdict{formats::StatusOf(formats::SignatureStatus::Outcome::kFileChanged)};
          return true;
        }
        verdict = AwayFromWindow([check, verifier] {
          verify::Verdict checked = check->Finish();
          analysis::CreditSigners(checked, verifier);
          return checked;
        });
        // Cancelled or closed while the verdict was awaited: the verifier ends, and says nothing.
        if (!verdict) check->Abandon();
        return verdict.has_value();
      },
      [&](bool) {
        if (!verdict) return;
        ReportSignature(path, *verdict);
        if (closing_) return;
        if (FileChanged()) {
          ShowFileChanged();
        } else if (analysis::SignaturesReject(*verdict)) {
          ShowRejectedSignature();
        }
      });
}
