#include "components/FileVerInfo.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "components/LocalText.h"
#include "platform/Process.h"
#include "text/Hex.h"
#include "text/Utf16.h"

TFileVerInfo::TFileVerInfo() = default;
TFileVerInfo::~TFileVerInfo() = default;

void TFileVerInfo::SetFileName(const std::string& Value) {
  SetFileName(Value, platform::FileVersionData::Load(Value));
}

void TFileVerInfo::SetFileName(const std::string& Value,
                               std::optional<platform::FileVersionData> Data) {
  FFileName = Value;
  // Replaces (and so releases) the previous file's copy, also when nothing could be read.
  FVersionData = std::move(Data);
  FHasVersionInfo = FVersionData.has_value();
}

std::string TFileVerInfo::GetTranslation() const {
  if (!FVersionData) return {};
  // The list is read anew for every lookup. Its first entry decides, whatever the user's
  // language: a later entry is never preferred.
  const auto translations = FVersionData->Translations();
  if (translations.empty()) return {};
  // Each as 4 upper-case digits with leading zeros: 0x409 gives "0409".
  return text::UpperHex(translations.front().language, 4) +
         text::UpperHex(translations.front().code_page, 4);
}

std::string TFileVerInfo::QueryValue(const std::string& path) const {
  if (!FVersionData) return {};
  const auto text = FVersionData->Text(text::ToUtf16<char16_t>(ToDisplay(path)));
  if (!text) return {};
  return FromDisplay(text::ToUtf8(*text));
}

std::string TFileVerInfo::GetVersionValue(const std::string& Key) const {
  return QueryValue("\\StringFileInfo\\" + GetTranslation() + "\\" + Key);
}

std::string TFileVerInfo::GetFileVersion() const {
  return GetVersionValue("FileVersion");
}

std::string TFileVerInfo::GetProductVersion() const {
  return GetVersionValue("ProductVersion");
}

void TFileVerInfo::Loaded() {
  if (FFileName.empty()) SetFileName(platform::ExecutablePath().value_or(std::string()));
}
