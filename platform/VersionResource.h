#pragma once
// The version resource (VS_VERSIONINFO) of a Windows executable image, read by our own parser so
// that it works on every system.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A copy of a file's VS_VERSIONINFO block.
struct VersionBlock {
  std::vector<unsigned char> bytes;
};

// Reads the version resource of the file at `path`; nullopt when it has none or is no image.
std::optional<VersionBlock> ReadVersionBlock(const std::string& path);

}  // namespace platform
