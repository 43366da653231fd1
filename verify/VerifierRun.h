#pragma once
// One run of the verifier: the process it is started as, and the wait for its verdict.

#include <chrono>
#include <optional>
#include <string>

#include "platform/ChildProcess.h"
#include "verify/Verdict.h"
#include "verify/Verifier.h"

namespace verify {

// How long a check waits for the verifier to give its verdict once it has all its input.
inline constexpr std::chrono::milliseconds kVerdictPatience{30000};

// The process of `verifier` for the signature in the file `signature` over `data` (see
// VerifierArguments), its status lines on a descriptor of their own.
platform::ChildProcessSpec VerifierSpec(const Verifier& verifier, const std::string& signature,
                                        const std::optional<std::string>& data);

// The verdict from what the verifier said (and with `output`, what it wrote to its standard
// output); unreadable when it gave no answer within kVerdictPatience.
Verdict AwaitVerdict(platform::ChildProcess& process, std::string* output = nullptr);

}  // namespace verify
