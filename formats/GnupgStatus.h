#pragma once
// What GnuPG's verifier says of the signatures it checked, in its machine-readable status lines
// (--status-fd): "[GNUPG:] KEYWORD ARGUMENTS", one a line. Only these lines are read, never its
// words for people.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Keyring.h"

namespace formats {

// One signature as checked, or why none could be.
struct SignatureStatus {
  enum class Outcome {
    kUnreadable,        // no signature read, or an error other than a missing key
    kGood,              // GOODSIG with a VALIDSIG of the same key: good, by a valid key
    kGoodKeyExpired,    // EXPKEYSIG: good, but the key has expired
    kSignatureExpired,  // EXPSIG
    kKeyRevoked,        // REVKEYSIG
    kBad,               // BADSIG
    kNoKey,             // ERRSIG with code 9, or NO_PUBKEY: the key is in no keyring at hand
    kNoVerifier,        // no verifier could be run
    kFileChanged,       // the signed bytes are no longer those that the report describes
  };
  Outcome outcome = Outcome::kUnreadable;
  // The primary user ID of the signer's key (UTF-8, as GnuPG gives it: it may hold any byte),
  // where the outcome names one.
  std::string user_id;
  // Upper-case hexadecimal: the fingerprint of the signer's primary key where it is known, else the
  // fingerprint that the signature names, else its 16-digit key ID; empty when none is known.
  std::string key;
  // GnuPG's own name of a signature that it verified (SIG_ID): the same signature in two files
  // has the same one. Empty when it gave none.
  std::string signature_id;
  // The keyring credited with the signer's primary key (`key`), where one of the check's keyrings
  // holds it; filled in by the check, never from the status lines.
  std::optional<KeyringOrigin> key_origin;
};

// A signature's outcome alone, with nothing more known.
inline SignatureStatus StatusOf(SignatureStatus::Outcome outcome) {
  SignatureStatus status;
  status.outcome = outcome;
  return status;
}

// Reads the status lines of one verification: every signature that they tell of, in their order
// (a NEWSIG line, or a verdict after the verdict of the one before, begins the next one); one
// unreadable signature when they tell of none. Lines that are not status lines are passed over.
std::vector<SignatureStatus> ReadSignatureStatus(std::string_view status_lines);

}  // namespace formats
