// Checksum files: reading the expected digest into Edit1, and saving the computed digest.

#include "analysis/ChecksumFile.h"
#include "app/MessageDialog.h"
#include "app/Unit1.h"
#include "components/LocalText.h"
#include "platform/LeadBytes.h"

void TForm1::LoadExpectedDigest(const std::string& path) {
  const auto line = analysis::ReadFirstLine(path);
  if (!line) return;
  const std::string digest = analysis::ExpectedDigest(*line, platform::SystemLeadBytes());
  if (digest.empty()) return;
  Edit1.setText(ToDisplay(digest));
  Edit1.selectAll();
}

void TForm1::Button6Click() {
  // Only a computed digest is worth a file; a checksum file without one would be read as none.
  if (CurrentDigest.empty() || CurrentDigestPath.empty()) return;
  const auto failure = analysis::SaveChecksumFile(CurrentDigest, CurrentDigestPath);
  if (!failure) return;
  ShowMessageAt(this, MessageKind::kWarning,
                QStringLiteral("MD5ファイルを保存できませんでした。\n") + ToDisplay(*failure),
                ReportBoxPosition(*this, Memo1));
}
