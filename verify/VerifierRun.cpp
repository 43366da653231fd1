#include "verify/VerifierRun.h"

#include "verify/VerifierArguments.h"

namespace verify {

platform::ChildProcessSpec VerifierSpec(const Verifier& verifier, const std::string& signature,
                                        const std::optional<std::string>& data) {
  platform::ChildProcessSpec spec;
  spec.program = verifier.program;
  spec.status_option = "--status-fd";
  spec.arguments = VerifierArguments(verifier.keyrings, signature, data);
  return spec;
}

Verdict AwaitVerdict(platform::ChildProcess& process, std::string* output) {
  if (!process.Wait(kVerdictPatience)) return UnreadableVerdict();
  if (output != nullptr) *output = process.TakeOutput();
  return formats::ReadSignatureStatus(process.TakeStatus());
}

}  // namespace verify
