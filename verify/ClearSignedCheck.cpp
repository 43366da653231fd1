#include "verify/ClearSignedCheck.h"

#include "platform/ChildProcess.h"
#include "platform/TemporaryFile.h"
#include "verify/VerifierRun.h"

namespace verify {

ClearSignedCheck CheckClearSigned(const std::optional<Verifier>& verifier, std::string_view text) {
  if (!verifier) return {NoVerifierVerdict(), {}, false};
  // The verifier reads the very bytes that were looked at, from a file of the program's own.
  const std::optional<platform::TemporaryFile> copy = platform::TemporaryFile::Create(text);
  if (!copy) return {UnreadableVerdict(), {}, true};
  const auto process =
      platform::StartChildProcess(VerifierSpec(*verifier, copy->path(), std::nullopt));
  if (!process) return {NoVerifierVerdict(), {}, false};
  process->CloseInput();
  ClearSignedCheck check;
  check.verifier_ran = true;
  check.verdict = AwaitVerdict(*process, &check.signed_text);
  return check;
}

}  // namespace verify
