#pragma once
// The signature of a checksum list that gives a file's expected digest: the list's own
// (clear-signed), or a detached one beside it. A list whose signature is bad, or made by a
// revoked key, gives no digest; a clear-signed list gives digests only from the text that the
// verifier says is signed.

#include <optional>
#include <string>

#include "verify/Verifier.h"

namespace analysis {

// What a list gives for a file once its signature has been looked at.
struct SignedListDigest {
  std::string digest;    // the digest to use; empty when none (or the signature rejects it)
  bool checked = false;  // a signature was found and checked: `verdict` is worth a report
  verify::Verdict verdict;
  bool rejected = false;  // the signature is bad, or by a revoked key
};

// The list at `list` checked for the file at `target`, whose digest as read without looking at
// signatures is `as_read`. A clear-signed list (its armour anywhere in it) is checked itself and
// gives the digest that its signed text gives (by the line that names the target; with
// `first_line_fallback`, else by its first line); where no verifier could run, the text from its
// armour on stands for the signed text. Otherwise the first detached signature beside it
// (kListSignatureEndings) is checked over it, and `as_read` stands unless it rejects the list.
SignedListDigest CheckListSignature(const std::string& list, const std::string& target,
                                    std::string as_read, bool first_line_fallback,
                                    const std::optional<verify::Verifier>& verifier);

}  // namespace analysis
