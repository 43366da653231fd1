#pragma once
// The signatures of a checksum list that gives a file's expected digest: the list's own
// (clear-signed) and every detached one beside it, all checked over the very bytes that the
// digest is read from. A list that any of them finds bad, or made by a revoked key, gives no
// digest; a clear-signed list gives digests only from the text that the verifier says is signed;
// and a signed list gives only the digest of a line that names the file.

#include <functional>
#include <optional>
#include <string>

#include "analysis/SignatureReport.h"
#include "formats/ListLineReader.h"
#include "verify/Verifier.h"

namespace analysis {

// What a list gives for a file once its signatures have been looked at.
struct ListCheck {
  std::string list;       // the list's path
  std::string digest;     // the digest to use; empty when none (or a signature rejects it)
  Signatures signatures;  // every signature checked, in the order found; none when unsigned
  bool rejected = false;  // one of them is bad, or by a revoked key
};

// The list at `list`, read once as `bytes`, checked for the file at `target`. A clear-signed list
// (its armour anywhere in it) is checked itself, and every detached signature beside it
// (kListSignatureEndings) over `bytes`. The digest is that of the line that names the target in
// the signed text (where no verifier could run, in the text from the armour on), or in `bytes`
// when it is not clear-signed; a list with no signature at all gives, with
// `first_line_fallback`, its first line's digest when no line names the target. The verifier
// comes from `find_verifier`, asked only for a signed list: it looks at every keyring.
ListCheck CheckList(const std::string& list, const formats::ListBytes& bytes,
                    const std::string& target, bool first_line_fallback,
                    const std::function<std::optional<verify::Verifier>()>& find_verifier);

}  // namespace analysis
