#pragma once
// OpenPGP signatures are checked by GnuPG's verifier (gpgv), run as a program of its own with the
// user's public keyrings, read only: nothing is written to a keyring and nothing goes on the
// network. Only its status lines are read (formats/GnupgStatus.h). Here: which verifier runs, and
// which keyrings it reads.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PathSyntax.h"

namespace platform {
class CheckKeyrings;
}  // namespace platform

namespace verify {

// The verifier and the keyrings it reads.
struct Verifier {
  std::string program;
  std::vector<std::string> keyrings;
  // The keyrings as they were looked at for this check, each with where it came from; it holds
  // the private copies that `keyrings` names for as long as any copy of the verifier lives.
  std::shared_ptr<const platform::CheckKeyrings> read;
};

// The keyrings looked for in the GnuPG home folder, in this order.
inline constexpr std::string_view kHomeKeyrings[] = {"pubring.kbx", "pubring.gpg",
                                                     "trustedkeys.kbx", "trustedkeys.gpg"};

// The user's keyrings to try, in order: those of kHomeKeyrings in `home` (when known), joined to
// it with the separator of `syntax`.
std::vector<std::string> KeyringCandidates(const std::optional<std::string>& home,
                                           platform::PathSyntax syntax);

// This system's verifier with the keyrings of one check (platform::KeyringsForCheck: the
// publishers' and the user's candidate keyrings, each passed over that cannot serve), looked up
// on the caller's thread within the keyrings' patience; none when there is no verifier.
std::optional<Verifier> FindVerifier();

}  // namespace verify
