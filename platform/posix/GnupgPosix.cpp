#include <glob.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Gnupg.h"
#include "platform/Keyrings.h"

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
  return FileExists(path) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> VerifierProgram() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
  // With "/usr/bin::/bin" the loop tries /usr/bin/gpgv, skips the empty entry, then tries
  // /bin/gpgv. Relative entries are skipped as well. The last entry has no colon after it, which
  // ends the search.
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    // An empty entry is the current folder, which is never searched for a program to run.
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate(folder);
      candidate += "/gpgv";
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

std::optional<std::string> GnupgHome() {
  const char* home = std::getenv("GNUPGHOME");
  // An empty GNUPGHOME counts as unset. Neither folder is checked for existence.
  if (home != nullptr && *home != '\0') return std::string(home);
  const char* user_home = std::getenv("HOME");
  if (user_home == nullptr || *user_home == '\0') return std::nullopt;
  return std::string(user_home) + "/.gnupg";
}

// The publishers' keyrings that Debian's packages put in place, in the order in which a key found
// in several is credited.
std::vector<PublisherKeyring> SystemPublisherKeyrings() {
  using Owner = KeyringOrigin::Owner;
  return {
      // Debian's CD and release signing keys (on Debian 13 the .gpg name is a link to a .pgp).
      {Owner::kPublisher, "debian-keyring", {}, "/usr/share/keyrings/debian-role-keys.gpg"},
      // Ubuntu's archive and CD image signing keys.
      {Owner::kPublisher, "ubuntu-keyring", {}, "/usr/share/keyrings/ubuntu-archive-keyring.gpg"},
      // Fedora's release keys, one armoured file each.
      {Owner::kPublisher,
       "distribution-gpg-keys",
       {},
       "/usr/share/distribution-gpg-keys/fedora/RPM-GPG-KEY-fedora-*-primary"},
      // Arch Linux's release engineers' keys, armoured whatever the name says.
      {Owner::kPublisher, "archlinux-keyring", {}, "/usr/share/keyrings/archlinux.gpg"},
      // GnuPG's release signing keys.
      {Owner::kPublisher, "gpgconf", {}, "/usr/share/gnupg/distsigkey.gpg"},
  };
}

std::vector<std::string> KeyringFilesOf(const std::string& path) {
  if (path.find('*') == std::string::npos) return {path};
  // Owns the matches whatever way the function is left.
  struct Matches {
    glob_t found{};
    ~Matches() { ::globfree(&found); }
  } matches;
  std::vector<std::string> files;
  // GLOB_NOSORT is not given: the matches come sorted by name, so the order is the same each time.
  if (::glob(path.c_str(), 0, nullptr, &matches.found) == 0) {
    for (std::size_t i = 0; i < matches.found.gl_pathc; ++i)
      files.emplace_back(matches.found.gl_pathv[i]);
  }
  return files;
}

bool UserKeyringsFirst() {
  return false;
}

}  // namespace platform
