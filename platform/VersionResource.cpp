#include "platform/VersionResource.h"

namespace platform {

std::optional<VersionBlock> ReadVersionBlock(const std::string& /*path*/) {
  return std::nullopt;  // TODO(version resources): PE reader
}

}  // namespace platform
