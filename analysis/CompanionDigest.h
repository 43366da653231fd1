#pragma once
// The expected digest that an analysis finds by itself for a file, when the field gives none.

#include <functional>
#include <optional>
#include <string>

#include "analysis/ListSignature.h"
#include "verify/Verifier.h"

namespace analysis {

// The expected digest that a checksum file beside the file at `path` gives (the first of its
// companion names that exists), or else a checksum list in its folder that names it, once the
// list's signatures have been looked at over the bytes that gave it (the verifier from `find`,
// asked only for a signed list); and the list it came from. Nothing (an empty list) when neither
// gives a digest.
ListCheck CompanionDigest(const std::string& path,
                          const std::function<std::optional<verify::Verifier>()>& find);

}  // namespace analysis
