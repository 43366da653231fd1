#include "analysis/ListSignature.h"

#include <utility>

#include "analysis/ChecksumList.h"
#include "analysis/CompanionSignatures.h"
#include "analysis/KeyOrigin.h"
#include "formats/OpenPgpSignature.h"
#include "verify/ClearSignedCheck.h"
#include "verify/SignatureFile.h"
#include "verify/StreamCheck.h"

namespace analysis {

ListCheck CheckList(const std::string& list, const formats::ListBytes& bytes,
                    const std::string& target, bool first_line_fallback,
                    const std::function<std::optional<verify::Verifier>()>& find_verifier) {
  ListCheck result;
  result.list = list;
  const std::optional<std::size_t> message = formats::ClearSignedMessageStart(bytes.bytes);
  const std::vector<std::string> detached = FindAllBeside(list, kListSignatureEndings);
  const bool is_signed = message.has_value() || !detached.empty();
  // A signed line names its file: the first line of a signed list may be another release's.
  const bool fallback = first_line_fallback && !is_signed;
  const std::optional<verify::Verifier> verifier =
      is_signed ? find_verifier() : std::optional<verify::Verifier>();
  if (message) {
    const verify::ClearSignedCheck check = verify::CheckClearSigned(verifier, bytes.bytes);
    AddSignatures(result.signatures, check.verdict);
    // Where the verifier ran, only what it calls signed counts; without one, only what stands
    // within the armour, never a line before it or after the signature.
    const formats::ListBytes text =
        check.verifier_ran ? formats::ListBytes{check.signed_text, true}
                           : formats::ListBytes{bytes.bytes.substr(*message), bytes.whole};
    result.digest = ListDigestFor(text, list, target, fallback);
  } else {
    result.digest = ListDigestFor(bytes, list, target, fallback);
  }
  for (const std::string& signature : detached) {
    const std::optional<std::string> signature_bytes = verify::ReadSignatureFile(signature);
    AddSignatures(
        result.signatures,
        verify::CheckDetached(verifier, signature_bytes.value_or(std::string()), bytes.bytes));
  }
  CreditSigners(result.signatures, verifier);
  result.rejected = SignaturesReject(result.signatures);
  if (result.rejected) result.digest.clear();
  return result;
}

}  // namespace analysis
