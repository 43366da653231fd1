#pragma once
// The user's conventions for writing numbers.

#include <string>

namespace platform {

// The thousands separator that the user's settings give, in the program's encoding of text (the
// locale's codeset on POSIX, UTF-8 on Windows), or "," when they give none, as the C and POSIX
// locales do: the report always groups a size.
std::string ThousandsSeparator();

}  // namespace platform
