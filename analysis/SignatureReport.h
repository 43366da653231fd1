#pragma once
// What the report says of an OpenPGP signature that was checked: its verdict, the signer's key,
// and whether the signature forbids trusting what it signs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/GnupgStatus.h"

namespace analysis {

// The verdict as the report words it; none (`status` empty) when no verifier could be run.
std::string SignatureVerdict(const std::optional<formats::SignatureStatus>& status);

// The report's lines for the signature of the file named `signed_name` (its name alone, as report
// text): "・署名(<name>)：<verdict>", then "・署名の鍵：<key>" where a key is known.
std::vector<std::string> SignatureLines(std::string_view signed_name,
                                        const std::optional<formats::SignatureStatus>& status);

// Hexadecimal digits in groups of four, one blank between groups: "8258 30B0 BA6E ...".
std::string GroupedKey(std::string_view hex);

// A bad signature, or one by a revoked key: what it signs is not to be trusted.
bool SignatureRejects(const std::optional<formats::SignatureStatus>& status);

}  // namespace analysis
