#include "analysis/ListSignature.h"

#include <cstdint>
#include <utility>

#include "analysis/ChecksumFile.h"
#include "analysis/ChecksumList.h"
#include "analysis/SignatureReport.h"
#include "formats/OpenPgpSignature.h"
#include "platform/FileSystem.h"
#include "platform/LeadBytes.h"
#include "platform/PathSyntax.h"
#include "platform/TemporaryFile.h"

namespace analysis {
namespace {

// The digest that the signed text of the list at `list` gives for `target`.
std::string DigestOfSignedText(const std::string& signed_text, const std::string& list,
                               const std::string& target, bool first_line_fallback) {
  const auto listed = ListedFileOf(target);
  const auto list_file = ListedFileOf(list);
  // The list readers take a file: the signed text is handed to them as one of the program's own.
  const auto copy = platform::TemporaryFile::Create(signed_text);
  if (!copy) return {};
  const platform::FileHandle file = platform::OpenRegularFile(copy->path());
  if (!file) return {};
  if (listed && list_file) {
    std::int64_t bytes_left = kListReadLimit;
    if (auto digest = FindListedDigest(file.get(), list_file->folder, *listed, bytes_left,
                                       formats::kListLineLimit, platform::NativePathSyntax()))
      return *digest;
  }
  if (!first_line_fallback) return {};
  std::rewind(file.get());
  const auto line = ReadFirstLine(file.get());
  return line ? ExpectedDigest(*line, platform::SystemLeadBytes()) : std::string();
}

}  // namespace

SignedListDigest CheckListSignature(const std::string& list, const std::string& target,
                                    std::string as_read, bool first_line_fallback,
                                    const std::optional<verify::Verifier>& verifier) {
  SignedListDigest result;
  result.digest = std::move(as_read);
  // Up to the bound of a list's reading.
  const std::optional<std::string> bytes =
      platform::ReadFileHead(list, static_cast<std::size_t>(kListReadLimit));
  const std::optional<std::size_t> message =
      bytes ? formats::ClearSignedMessageStart(*bytes) : std::nullopt;
  if (message) {
    const verify::ClearSignedCheck check = verify::CheckClearSigned(verifier, *bytes);
    result.checked = true;
    result.verdict = check.verdict;
    // Where the verifier ran, only what it calls signed counts; without one, only what stands
    // within the armour, never a line before it or after the signature.
    result.digest =
        check.verdict
            ? DigestOfSignedText(check.signed_text, list, target, first_line_fallback)
            : DigestOfSignedText(bytes->substr(*message), list, target, first_line_fallback);
  } else {
    const std::string signature = verify::FindBeside(list, verify::kListSignatureEndings);
    if (signature.empty()) return result;
    result.checked = true;
    const std::optional<std::string> signature_bytes = verify::ReadSignatureFile(signature);
    result.verdict =
        verify::CheckDetachedFile(verifier, signature_bytes.value_or(std::string()), list);
  }
  result.rejected = SignatureRejects(result.verdict);
  if (result.rejected) result.digest.clear();
  return result;
}

}  // namespace analysis
