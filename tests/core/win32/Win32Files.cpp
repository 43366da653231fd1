/*
 * Gives the Windows tests a second way to create, read, list and link files, through direct system
 * calls with UTF-16 paths. Tests usually hold UTF-8 names, turn them into paths with Wide, and get
 * folder entries back through Utf8. Handles are opened and closed within one call, so none
 * outlives a helper and blocks the code under test.
 */
#include "Win32Files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace win32_test {

std::wstring Wide(std::string_view utf8) {
  // Building the path from char8_t marks the bytes as UTF-8; from plain char, Windows would read
  // them in the ANSI code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

std::string Utf8(std::wstring_view wide) {
  const std::u8string text = std::filesystem::path(wide).u8string();
  return std::string(text.begin(), text.end());
}

bool WriteFileW(const std::wstring& path, std::string_view contents) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done =
      WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr) &&
      written == contents.size();
  // CloseHandle stands first so that the file is closed even when the write failed.
  return CloseHandle(file) && done;
}

std::optional<std::string> ReadFileW(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string contents;
  char buffer[4096];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, which stops the loop: 5000 bytes arrive
  // as 4096, 904 and then 0.
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    contents.append(buffer, got);
  CloseHandle(file);
  return contents;
}

std::vector<std::string> NamesInFolder(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already filled in the first entry, so it is handled before the next is
  // asked for.
  do {
    const std::wstring_view name(entry.cFileName);
    if (name != L"." && name != L"..") names.push_back(Utf8(name));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  // The system promises no order; sorting lets tests compare with a fixed list, which must itself
  // be sorted.
  std::sort(names.begin(), names.end());
  return names;
}

bool MakeFileSymlink(const std::wstring& link, const std::wstring& target) {
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  const DWORD attributes = GetFileAttributesW(link.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the reparse bit alone would also seem present
  // when the link is missing.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace win32_test
