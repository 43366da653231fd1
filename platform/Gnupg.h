#pragma once
// Where GnuPG's pieces are on this system: its verifier program and the folder of the user's
// keyrings (the publishers' are in platform/Keyrings.h). Only looked up, never changed.

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The path of GnuPG's signature verifier (gpgv): on POSIX the first executable regular file of
// that name in the folders of PATH; on Windows gpgv.exe beside the program's own executable.
// None when there is none.
std::optional<std::string> VerifierProgram();

// The user's GnuPG home folder: $GNUPGHOME when it is set and not empty, else ~/.gnupg on POSIX
// and %APPDATA%\gnupg on Windows. None when neither can be told.
std::optional<std::string> GnupgHome();

}  // namespace platform
