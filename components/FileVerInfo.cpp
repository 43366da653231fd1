#include "components/FileVerInfo.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "components/LocalText.h"
#include "platform/Process.h"

namespace {

// `value` as 4 upper-case hex digits with leading zeros: 0x409 gives "0409".
std::string Hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[text.size() - 1 - i] = kDigits[(value >> (4 * i)) & 0xF];
  return text;
}

// UTF-8 as UTF-16, for the paths of the query, which the resource names in UTF-16. A byte that
// starts no valid sequence becomes U+FFFD, as it would on display.
std::u16string Utf16(std::string_view utf8) {
  std::u16string text;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    bool valid = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
            code >= (length == 4   ? 0x10000u
                     : length == 3 ? 0x800u
                                   : 0u);
    if (!valid) {
      text.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return text;
}

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view utf16) {
  std::string text;
  const auto put = [&text](char32_t code) {
    if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (code >> 12)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (code >> 18)));
      text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  };
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low_follows =
        i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
    if (high && low_follows) {
      put(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{utf16[i + 1]} - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      put(0xFFFD);
    } else {
      put(unit);
    }
  }
  return text;
}

}  // namespace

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
  return Hex4(translations.front().language) + Hex4(translations.front().code_page);
}

std::string TFileVerInfo::QueryValue(const std::string& path) const {
  if (!FVersionData) return {};
  const auto text = FVersionData->Text(Utf16(ToDisplay(path)));
  if (!text) return {};
  return FromDisplay(Utf8(*text));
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
