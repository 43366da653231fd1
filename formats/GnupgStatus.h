#pragma once
// What GnuPG's verifier says of a signature in its machine-readable status lines (--status-fd):
// "[GNUPG:] KEYWORD ARGUMENTS", one a line. Only these lines are read, never its words for people.

#include <string>
#include <string_view>

namespace formats {

struct SignatureStatus {
  enum class Outcome {
    kUnreadable,        // no signature read, or an error other than a missing key
    kGood,              // GOODSIG with VALIDSIG: good, by a valid key
    kGoodKeyExpired,    // EXPKEYSIG: good, but the key has expired
    kSignatureExpired,  // EXPSIG
    kKeyRevoked,        // REVKEYSIG
    kBad,               // BADSIG
    kNoKey,             // ERRSIG with code 9, or NO_PUBKEY: the key is in no keyring at hand
  };
  Outcome outcome = Outcome::kUnreadable;
  // The primary user ID of the signer's key (UTF-8), where the outcome names one.
  std::string user_id;
  // Upper-case hexadecimal: the fingerprint of the signer's primary key where it is known, else the
  // fingerprint that the signature names, else its 16-digit key ID; empty when none is known.
  std::string key;
};

// Reads the status lines of one verification; the first signature counts. Lines that are not
// status lines are passed over.
SignatureStatus ReadSignatureStatus(std::string_view status_lines);

}  // namespace formats
