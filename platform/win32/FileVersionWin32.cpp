/*
 * Reads a file's version resource into memory once and answers later queries from that copy,
 * without opening the file again. Load fills the block, and Translations and Text look values up
 * in it through QueryValue. What QueryValue hands back points into the block, so both copy their
 * results out before returning.
 */
#include <windows.h>

#include "platform/FileVersion.h"
#include "platform/win32/Files.h"

namespace platform {
namespace {

using formats::VersionBlock;
using formats::VersionTranslation;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text is wchar_t on Windows");

// The value at `query` (a NUL-terminated path) inside the block, as VerQueryValueW gives it: its
// address and its length (characters for a text, bytes for anything else).
bool QueryValue(const VersionBlock& block, const std::wstring& query, const void*& value,
                UINT& length) {
  void* found = nullptr;
  length = 0;
  if (!VerQueryValueW(block.bytes.data(), query.c_str(), &found, &length) || found == nullptr)
    return false;
  value = found;
  return true;
}

}  // namespace

std::optional<FileVersionData> FileVersionData::Load(const std::string& path) {
  const auto wide = win32::SystemPath(path);
  if (!wide) return std::nullopt;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(wide->c_str(), &ignored);
  // Zero covers a file without a version resource as well as a failed call.
  if (size == 0) return std::nullopt;
  VersionBlock block;
  block.bytes.resize(size);
  if (!GetFileVersionInfoW(wide->c_str(), 0, size, block.bytes.data())) return std::nullopt;
  return FileVersionData(std::move(block));
}

std::vector<VersionTranslation> FileVersionData::Translations() const {
  std::vector<VersionTranslation> translations;
  const void* value = nullptr;
  UINT bytes = 0;
  if (!QueryValue(block_, L"\\VarFileInfo\\Translation", value, bytes)) return translations;
  // Pairs of 16-bit words: the language, then the code page.
  const auto* words = static_cast<const WORD*>(value);
  // A word without a partner at the end is dropped: 8 bytes are 4 words and give two pairs, 6
  // bytes give one.
  for (UINT at = 0; at + 1 < bytes / sizeof(WORD); at += 2)
    translations.push_back(VersionTranslation{words[at], words[at + 1]});
  return translations;
}

std::optional<std::u16string> FileVersionData::Text(std::u16string_view query_path) const {
  const std::wstring query(query_path.begin(), query_path.end());
  // The lookup takes a NUL-terminated path, so a NUL inside would silently query a shorter one.
  if (query.find(L'\0') != std::wstring::npos) return std::nullopt;
  const void* value = nullptr;
  UINT characters = 0;
  if (!QueryValue(block_, query, value, characters)) return std::nullopt;
  const std::u16string_view stored(static_cast<const char16_t*>(value), characters);
  // The reported length can include the terminator, so the text is cut at the first NUL; without
  // one, find gives npos and substr keeps everything.
  return std::u16string(stored.substr(0, stored.find(u'\0')));
}

}  // namespace platform
