#pragma once
// A clear-signed text checked by the verifier, which gives the text that its signature covers.

#include <optional>
#include <string>
#include <string_view>

#include "verify/Verdict.h"
#include "verify/Verifier.h"

namespace verify {

// A clear-signed text checked: the verdict, and the text that the verifier says is signed (empty
// when it says none, or when no verifier ran).
struct ClearSignedCheck {
  Verdict verdict;
  std::string signed_text;
  bool verifier_ran = false;
};
ClearSignedCheck CheckClearSigned(const std::optional<Verifier>& verifier, std::string_view text);

}  // namespace verify
