#pragma once
// The verifier's command line for one check.

#include <optional>
#include <string>
#include <vector>

namespace verify {

// The verifier's arguments for a detached signature in the file `signature` over `data` (a path,
// or "-" for its standard input); without `data`, for a clear-signed text in the file
// `signature` whose signed text it writes to its standard output. Every
// keyring by name; file names after "--", so that no name is taken for an option.
std::vector<std::string> VerifierArguments(const std::vector<std::string>& keyrings,
                                           const std::string& signature,
                                           const std::optional<std::string>& data);

}  // namespace verify
