#pragma once
// A Windows executable image on disk, for the program's own reader of version resources
// (formats/VersionResource.h): the file is read at the offsets the reader asks for, never whole.

#include <memory>
#include <optional>
#include <string>

#include "formats/VersionResource.h"

namespace platform {

// The regular file at `path` opened for random access; nullptr when it is no regular file (a FIFO
// or a device is never opened for reading: that could block) or cannot be opened.
std::unique_ptr<formats::ImageBytes> OpenImageFile(const std::string& path);

// The version resource of the image file at `path`, read by the program's own reader; nullopt
// when it has none, is no image, is no regular file or cannot be read.
std::optional<formats::VersionBlock> ReadImageVersionBlock(const std::string& path);

}  // namespace platform
