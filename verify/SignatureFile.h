#pragma once
// A signature file read whole before it is checked, within a bound.

#include <cstddef>
#include <optional>
#include <string>

namespace verify {

// A signature file is read up to this many bytes; a larger one is not read at all.
inline constexpr std::size_t kSignatureFileLimit = std::size_t{1} << 20;

// The bytes of the signature file at `path`: none when it is no regular file, cannot be read, or
// is larger than kSignatureFileLimit.
std::optional<std::string> ReadSignatureFile(const std::string& path);

}  // namespace verify
