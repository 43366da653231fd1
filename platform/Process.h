#pragma once
// Facts about the running program itself.

#include <optional>
#include <string>

namespace platform {

// The full path of the program's own executable file, as bytes; nullopt when the system does
// not tell.
std::optional<std::string> ExecutablePath();

}  // namespace platform
