// Where GnuPG's pieces are on Windows. The program ships GnuPG's gpgv.exe beside its own
// executable, so that the verifier it runs is the one it was tested with, whatever else the
// machine has installed; the keyrings are the user's, where GnuPG itself keeps them.

#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/Gnupg.h"
#include "platform/Process.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

// An environment variable's value as UTF-8; none when it is unset, empty or not valid UTF-16.
std::optional<std::string> Variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return win32::WideToUtf8(value);
}

}  // namespace

std::optional<std::string> VerifierProgram() {
  const std::optional<std::string> own = ExecutablePath();
  if (!own) return std::nullopt;
  const std::size_t separator = own->find_last_of("\\/");
  if (separator == std::string::npos) return std::nullopt;
  const std::string path = own->substr(0, separator + 1) + "gpgv.exe";
  const std::optional<std::wstring> wide = win32::Utf8ToWide(path);
  if (!wide) return std::nullopt;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::nullopt;
  return path;
}

std::optional<std::string> GnupgHome() {
  if (std::optional<std::string> home = Variable(L"GNUPGHOME")) return home;
  const std::optional<std::string> app_data = Variable(L"APPDATA");
  if (!app_data) return std::nullopt;
  const bool separated = app_data->back() == '\\' || app_data->back() == '/';
  return *app_data + (separated ? "gnupg" : "\\gnupg");
}

// Windows has no packages that put keyrings in place for every user.
std::vector<std::string> SystemKeyrings() {
  return {};
}

}  // namespace platform
