// Where GnuPG's pieces are on Windows. The program ships GnuPG's gpgv.exe beside its own
// executable, so that the verifier it runs is the one it was tested with, whatever else the
// machine has installed; the keyrings are the user's, where GnuPG itself keeps them, and the
// publishers' keyrings that the program ships in keyrings\ beside its executable.

#include <windows.h>

#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Gnupg.h"
#include "platform/Keyrings.h"
#include "platform/PathSyntax.h"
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

// The folder of the program's own executable, with its separator; none when it cannot be told.
std::optional<std::string> OwnFolder() {
  const std::optional<std::string> own = ExecutablePath();
  if (!own) return std::nullopt;
  std::string folder = FolderOf(*own);
  if (folder.empty()) return std::nullopt;
  return folder;
}

// The index of the shipped keyrings, written by the build: FILE<TAB>PACKAGE<TAB>VERSION lines.
constexpr const char* kShippedIndex = "keyrings\\keyrings.tsv";
constexpr std::size_t kShippedIndexLimit = 64 * 1024;

// A name of a file in the keyrings folder itself: no folder, drive or stream in it.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string_view::npos;
}

bool IsPrintable(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return !text.empty();
}

}  // namespace

std::optional<std::string> VerifierProgram() {
  const std::optional<std::string> folder = OwnFolder();
  if (!folder) return std::nullopt;
  std::string path = *folder + "gpgv.exe";
  if (!FileExists(path)) return std::nullopt;
  return path;
}

std::optional<std::string> GnupgHome() {
  if (std::optional<std::string> home = Variable(L"GNUPGHOME")) return home;
  const std::optional<std::string> app_data = Variable(L"APPDATA");
  if (!app_data) return std::nullopt;
  const bool separated = app_data->back() == '\\' || app_data->back() == '/';
  return *app_data + (separated ? "gnupg" : "\\gnupg");
}

// The keyrings shipped with the program, as its index names them; a line that names anything
// but a file of the keyrings folder is passed over.
std::vector<PublisherKeyring> SystemPublisherKeyrings() {
  const std::optional<std::string> folder = OwnFolder();
  if (!folder) return {};
  const std::optional<std::string> index =
      ReadFileHead(*folder + kShippedIndex, kShippedIndexLimit);
  if (!index) return {};
  std::vector<PublisherKeyring> table;
  std::string_view rest = *index;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view file = line.substr(0, first);
    const std::string_view package = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!IsPlainName(file) || !IsPrintable(package) || !IsPrintable(version)) continue;
    table.push_back(PublisherKeyring{KeyringOrigin::Owner::kShipped, std::string(package),
                                     std::string(version),
                                     *folder + "keyrings\\" + std::string(file)});
  }
  return table;
}

std::vector<std::string> KeyringFilesOf(const std::string& path) {
  return {path};
}

// The user's own keyrings come first, as GnuPG's own programs read them; the shipped ones only
// add the publishers' keys that the user has not.
bool UserKeyringsFirst() {
  return true;
}

}  // namespace platform
