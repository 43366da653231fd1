/*
 * Words a signature check for the report and decides whether its outcome rules out the signed
 * data. SignatureLines builds on SignatureVerdict and GroupedKey, while SignatureRejects judges
 * the same status separately, so a new outcome has to be considered in both places. An absent
 * status means that no verifier ran.
 */
#include "analysis/SignatureReport.h"

namespace analysis {

using Outcome = formats::SignatureStatus::Outcome;

std::string SignatureVerdict(const std::optional<formats::SignatureStatus>& status) {
  if (!status) return "署名を確かめられません（gpgv がありません）";
  const std::string& who = status->user_id;
  switch (status->outcome) {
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
    case Outcome::kUnreadable:
      break;
  }
  return "署名を読み取れません";
}

std::vector<std::string> SignatureLines(std::string_view signed_name,
                                        const std::optional<formats::SignatureStatus>& status) {
  std::vector<std::string> lines{"・署名(" + std::string(signed_name) + ")：" +
                                 SignatureVerdict(status)};
  if (status && !status->key.empty()) lines.push_back("・署名の鍵：" + GroupedKey(status->key));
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

// Expired, unreadable and unverifiable signatures do not reject, nor does an absent status;
// CheckListSignature clears its digest only when this returns true.
bool SignatureRejects(const std::optional<formats::SignatureStatus>& status) {
  return status && (status->outcome == Outcome::kBad || status->outcome == Outcome::kKeyRevoked);
}

}  // namespace analysis
