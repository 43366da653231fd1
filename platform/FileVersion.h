#pragma once
// The version information of a file (its VS_VERSIONINFO block) as the running system reads it: on
// Windows through the system's own functions (GetFileVersionInfoW, VerQueryValueW), elsewhere
// through the program's own reader of PE images (formats/VersionResource.h), so that a user on
// Linux sees the versions of a Windows installer too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/VersionResource.h"

namespace platform {

class FileVersionData {
 public:
  // The version information of the file at `path` (bytes, exactly as given), or nullopt when the
  // file has none, is no image, is no regular file or cannot be read.
  static std::optional<FileVersionData> Load(const std::string& path);

  // The entries of "\VarFileInfo\Translation" in their stored order; empty when there are none.
  std::vector<formats::VersionTranslation> Translations() const;

  // The text at `query_path` inside the information, as VerQueryValue finds it (components
  // separated by '\', keys compared ignoring ASCII case), up to its terminating NUL: for
  // example u"\\StringFileInfo\\041104B0\\FileVersion". nullopt when the path names nothing.
  std::optional<std::u16string> Text(std::u16string_view query_path) const;

 private:
  explicit FileVersionData(formats::VersionBlock block) : block_(std::move(block)) {}

  // The block as the system's reader returned it (on Windows, GetFileVersionInfoW's buffer).
  formats::VersionBlock block_;
};

}  // namespace platform
