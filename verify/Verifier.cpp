#include "verify/Verifier.h"

#include <utility>

#include "platform/Gnupg.h"
#include "platform/Keyrings.h"

namespace verify {

std::vector<std::string> KeyringCandidates(const std::optional<std::string>& home,
                                           platform::PathSyntax syntax) {
  std::vector<std::string> candidates;
  if (home && !home->empty()) {
    std::string folder = *home;
    if (!syntax.IsSeparator(folder.back())) folder.push_back(syntax.separator);
    for (const std::string_view name : kHomeKeyrings)
      candidates.push_back(folder + std::string(name));
  }
  return candidates;
}

std::optional<Verifier> FindVerifier() {
  std::optional<std::string> program = platform::VerifierProgram();
  if (!program) return std::nullopt;
  auto read = std::make_shared<const platform::CheckKeyrings>(platform::KeyringsForCheck(
      KeyringCandidates(platform::GnupgHome(), platform::NativePathSyntax())));
  return Verifier{std::move(*program), read->Paths(), read};
}

}  // namespace verify
