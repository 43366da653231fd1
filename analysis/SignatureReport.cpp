#include "analysis/SignatureReport.h"

#include <algorithm>

#include "analysis/KeyOrigin.h"
#include "text/ReportText.h"

namespace analysis {

using Outcome = formats::SignatureStatus::Outcome;

std::string SignatureVerdict(const formats::SignatureStatus& status) {
  const std::string who = text::ForReportLine(status.user_id);
  switch (status.outcome) {
    case Outcome::kGood:
      return "正しい署名です（" + who + "）";
    case Outcome::kGoodKeyExpired:
      return "正しい署名ですが、鍵の期限が切れています（" + who + "）";
    case Outcome::kSignatureExpired:
      return "署名の期限が切れています（" + who + "）";
    case Outcome::kKeyRevoked:
      return "鍵が失効しています！（" + who + "）";
    case Outcome::kBad:
      return "署名が正しくありません！";
    case Outcome::kNoKey:
      return "鍵がないため確かめられません";
    case Outcome::kNoVerifier:
      return "署名を確かめられません（gpgv がありません）";
    case Outcome::kFileChanged:
      return "ファイルが変わったため確かめられません";
    case Outcome::kUnreadable:
      break;
  }
  return "署名を読み取れません";
}

std::vector<std::string> SignatureLines(std::string_view signed_name,
                                        const Signatures& signatures) {
  const std::string name = text::ForReportLine(signed_name);
  std::vector<std::string> lines;
  for (const formats::SignatureStatus& status : signatures) {
    lines.push_back("・署名(" + name + ")：" + SignatureVerdict(status));
    // A key is said only of a signature that was checked over the bytes that the report means.
    if (status.key.empty() || status.outcome == Outcome::kFileChanged) continue;
    lines.push_back("・署名の鍵：" + GroupedKey(text::ForReportLine(status.key)));
    // The keyring's names are outside text, as a path or a package's name can hold anything.
    if (status.key_origin) lines.push_back(text::ForReportLine(KeyOriginLine(*status.key_origin)));
  }
  return lines;
}

std::string GroupedKey(std::string_view hex) {
  std::string grouped;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    // Groups are counted from the left, so a short one comes last and no blank trails:
    // "ABCDEF0123" becomes "ABCD EF01 23".
    if (i > 0 && i % 4 == 0) grouped.push_back(' ');
    grouped.push_back(hex[i]);
  }
  return grouped;
}

bool SignatureRejects(const formats::SignatureStatus& status) {
  return status.outcome == Outcome::kBad || status.outcome == Outcome::kKeyRevoked;
}

bool SignaturesReject(const Signatures& signatures) {
  return std::any_of(
      signatures.begin(), signatures.end(),
      [](const formats::SignatureStatus& status) { return SignatureRejects(status); });
}

void AddSignatures(Signatures& signatures, const Signatures& found) {
  for (const formats::SignatureStatus& status : found) {
    const bool known =
        !status.signature_id.empty() &&
        std::any_of(signatures.begin(), signatures.end(), [&](const formats::SignatureStatus& s) {
          return s.signature_id == status.signature_id;
        });
    if (!known) signatures.push_back(status);
  }
}

}  // namespace analysis
