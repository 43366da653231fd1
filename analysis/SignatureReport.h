#pragma once
// What the report says of the OpenPGP signatures that were checked: each one's verdict and
// signer's key, and whether any forbids trusting what they sign.

#include <string>
#include <string_view>
#include <vector>

#include "formats/GnupgStatus.h"

namespace analysis {

// The signatures found for one file or list, in the order found, each once.
using Signatures = std::vector<formats::SignatureStatus>;

// The verdict as the report words it.
std::string SignatureVerdict(const formats::SignatureStatus& status);

// The report's lines for the signatures of the file named `signed_name` (its name alone, as report
// text), for each in turn: "・署名(<name>)：<verdict>", then "・署名の鍵：<key>" where a key is
// known, then where a keyring of the check holds that key, the line that names the keyring
// (KeyOriginLine). The name and the user IDs are outside text: no line holds a line break or a
// control.
std::vector<std::string> SignatureLines(std::string_view signed_name, const Signatures& signatures);

// Hexadecimal digits in groups of four, one blank between groups: "8258 30B0 BA6E ...".
std::string GroupedKey(std::string_view hex);

// A bad signature, or one by a revoked key: what it signs is not to be trusted.
bool SignatureRejects(const formats::SignatureStatus& status);
// Any of them rejects.
bool SignaturesReject(const Signatures& signatures);

// Adds `found` at the end of `signatures`, but for those that are there already (by GnuPG's
// name of a verified signature: a signature in a binary and an armoured file alike).
void AddSignatures(Signatures& signatures, const Signatures& found);

}  // namespace analysis
