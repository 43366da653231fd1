/*
 * Joins the random-access image file to the version-resource reader; the opened image lives only
 * for the call.
 */
#include "platform/ImageFile.h"

namespace platform {

std::optional<formats::VersionBlock> ReadImageVersionBlock(const std::string& path) {
  const std::unique_ptr<formats::ImageBytes> file = OpenImageFile(path);
  if (!file) return std::nullopt;
  return formats::ReadVersionBlock(*file);
}

}  // namespace platform
