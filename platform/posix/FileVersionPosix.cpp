#include "platform/FileVersion.h"

#include "platform/ImageFile.h"

namespace platform {

// POSIX systems have no reader of version resources: the program's own reads the PE image.

std::optional<FileVersionData> FileVersionData::Load(const std::string& path) {
  std::optional<formats::VersionBlock> block = ReadImageVersionBlock(path);
  if (!block) return std::nullopt;
  return FileVersionData(std::move(*block));
}

std::vector<formats::VersionTranslation> FileVersionData::Translations() const {
  return formats::QueryVersionTranslations(block_);
}

std::optional<std::u16string> FileVersionData::Text(std::u16string_view query_path) const {
  return formats::QueryVersionText(block_, query_path);
}

}  // namespace platform
