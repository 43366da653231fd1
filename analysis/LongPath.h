#pragma once
// The long form of a path: every component after the first separator replaced by the name that
// its directory stores for it, so that a path written with short 8.3 aliases or in another
// letter case names the file as the file system does. Whatever precedes the first separator (a
// drive "c:", or the first folder of a relative path) stays exactly as passed.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/PathSyntax.h"
#include "text/LeadBytes.h"

namespace analysis {

// What the conversion asks of the file system, and the rules it works by.
struct PathEnvironment {
  // The stored name of the last component of a path, or nullopt when the path names nothing.
  std::function<std::optional<std::string>(const std::string& path)> stored_name;
  platform::PathSyntax syntax;
  text::LeadByteSet lead_bytes;
  // The longest path, in bytes, that the work may hold; longer work fails, never truncates.
  std::size_t max_path_length = 0;
};

// The running system: its directory lookup, separator, lead bytes and path limit.
PathEnvironment NativePathEnvironment();

// Writes the long form of `source` to `dest` and returns true. `capacity` is the size of the
// caller's buffer in bytes, terminator included: a result of `capacity` bytes or more fails.
// On failure `dest` is not touched. The conversion fails when the source or any composed result
// is longer than the path limit, or when the source or any of its shortened forms that still holds
// a separator names nothing. A source without separator gives the source and one separator.
bool ExpandLongPathName(const std::string& source, std::string& dest, std::size_t capacity,
                        const PathEnvironment& environment);

// The same on the running system.
bool ExpandLongPathName(const std::string& source, std::string& dest, std::size_t capacity);

}  // namespace analysis
