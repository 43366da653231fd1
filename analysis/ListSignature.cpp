#include "analysis/ListSignature.h"

#include <cstdint>
#include <utility>

#include "analysis/ChecksumFile.h"
#include "analysis/ChecksumList.h"
#include "analysis/SignatureReport.h"
#include "platform/FileSystem.h"
#include "platform/LeadBytes.h"
#include "platform/PathSyntax.h"
#include "platform/TemporaryFile.h"

namespace analysis {
namespace {

constexpr std::string_view kClearSignedHeader = "-----BEGIN PGP SIGNED MESSAGE-----";

// The list's bytes, up to the bound of a list's reading; none when it cannot be read.
std::optional<std::string> ReadList(const std::string& list) {
  const platform::FileHandle file = platform::OpenRegularFile(list);
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[64 * 1024];
  while (bytes.size() < static_cast<std::size_t>(kListReadLimit)) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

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

// Where the clear-signed message in `text` begins: the start of its armour's first line.
std::optional<std::size_t> ClearSignedMessageStart(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    if (line == kClearSignedHeader) return start;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

bool HoldsClearSignedMessage(std::string_view text) {
  return ClearSignedMessageStart(text).has_value();
}

SignedListDigest CheckListSignature(const std::string& list, const std::string& target,
                                    std::string as_read, bool first_line_fallback,
                                    const std::optional<verify::Verifier>& verifier) {
  SignedListDigest result;
  result.digest = std::move(as_read);
  const std::optional<std::string> bytes = ReadList(list);
  const std::optional<std::size_t> message = bytes ? ClearSignedMessageStart(*bytes) : std::nullopt;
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
