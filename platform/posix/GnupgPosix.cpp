/*
 * Finds what checking a signature with gpgv takes: the program itself, the user's GnuPG folder and
 * keyrings installed system-wide. Each call looks at the environment or the file system afresh.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/Gnupg.h"

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat entry {};
  // A folder can pass the X_OK test too, so the type is checked first.
  return ::stat(path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool IsRegularFile(const char* path) {
  struct stat entry {};
  return ::stat(path, &entry) == 0 && S_ISREG(entry.st_mode);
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

std::vector<std::string> SystemKeyrings() {
  std::vector<std::string> found;
  for (const char* keyring :
       {"/usr/share/keyrings/debian-role-keys.gpg", "/usr/share/gnupg/distsigkey.gpg"}) {
    if (IsRegularFile(keyring)) found.emplace_back(keyring);
  }
  return found;
}

}  // namespace platform
