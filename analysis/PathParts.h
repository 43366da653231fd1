#pragma once
// Path parts, byte-wise and double-byte aware: separators, the drive colon and dots are found
// only where they stand as single-byte characters, never as the second byte of a double-byte one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PathSyntax.h"
#include "text/LeadBytes.h"

namespace analysis {

// The last position in `text` at which a character made of the single byte `ch` begins. Lead
// bytes are stepped over together with the byte after them; a lone lead byte at the end stops the
// scan. Text ends at its first NUL byte, as a C string would.
std::optional<std::size_t> FindLastCharMB(std::string_view text, char ch,
                                          const text::LeadByteSet& lead_bytes);

// The last separator of `path` under `syntax`, by the same scan.
std::optional<std::size_t> FindLastSeparator(std::string_view path, platform::PathSyntax syntax,
                                             const text::LeadByteSet& lead_bytes);

// A path split into four parts whose concatenation gives it back unchanged.
struct PathParts {
  std::string drive;      // "D:" when the syntax has drives and the second byte is ':'
  std::string directory;  // up to and including the last separator
  std::string base_name;  // the final component up to its last dot
  std::string extension;  // from the last dot of the final component on, dot included
};

PathParts SplitPath(std::string_view path, platform::PathSyntax syntax,
                    const text::LeadByteSet& lead_bytes);

// The final component of `path`: what follows its last separator (and, where drives exist, the
// drive's colon).
std::string FileNamePart(std::string_view path, platform::PathSyntax syntax,
                         const text::LeadByteSet& lead_bytes);

}  // namespace analysis
