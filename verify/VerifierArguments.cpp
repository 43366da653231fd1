#include "verify/VerifierArguments.h"

namespace verify {

std::vector<std::string> VerifierArguments(const std::vector<std::string>& keyrings,
                                           const std::string& signature,
                                           const std::optional<std::string>& data) {
  std::vector<std::string> arguments;
  for (const std::string& keyring : keyrings) {
    arguments.push_back("--keyring");
    arguments.push_back(keyring);
  }
  if (!data) {
    arguments.push_back("--output");
    arguments.push_back("-");
  }
  arguments.push_back("--");
  arguments.push_back(signature);
  if (data) arguments.push_back(*data);
  return arguments;
}

}  // namespace verify
