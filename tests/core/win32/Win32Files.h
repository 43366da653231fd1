#pragma once
// Making and reading files through the system's own wide-character calls, so that the Windows
// tests check the platform layer against something other than itself.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32_test {

// UTF-8 as UTF-16 and back, for building the tests' names (the conversions under test are
// platform/win32/Wide.h; these are the C++ library's own).
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// Creates (or truncates) the file at `path` with `contents`; false on failure.
bool WriteFileW(const std::wstring& path, std::string_view contents);
// The whole contents of the file at `path`, or nullopt when it cannot be read.
std::optional<std::string> ReadFileW(const std::wstring& path);

// The names in the folder `folder`, "." and ".." left out, as UTF-8.
std::vector<std::string> NamesInFolder(const std::wstring& folder);

// A symbolic link at `link` to the file `target`, made and checked: false when this system does
// not make one here (Windows without developer mode or the privilege; Wine 8 says it did and
// makes nothing).
bool MakeFileSymlink(const std::wstring& link, const std::wstring& target);

}  // namespace win32_test
