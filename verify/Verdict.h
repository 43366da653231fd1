#pragma once
// What a check of a signature file found.

#include <vector>

#include "formats/GnupgStatus.h"

namespace verify {

// Every signature in the signature file, in order (one of outcome kNoVerifier when no verifier
// could be run, one unreadable when none was read).
using Verdict = std::vector<formats::SignatureStatus>;

// The verdict when nothing could be read: one unreadable signature.
inline Verdict UnreadableVerdict() {
  return {formats::SignatureStatus{}};
}

// The verdict when no verifier could be run.
inline Verdict NoVerifierVerdict() {
  return {formats::StatusOf(formats::SignatureStatus::Outcome::kNoVerifier)};
}

}  // namespace verify
