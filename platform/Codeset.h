#pragma once
// The codeset of the user's locale: the encoding of file names and of the texts that the program
// hands out "in the locale's encoding" (version texts, the system's messages).

#include <string>

namespace platform {

// The codeset of the locale's character type as the system names it: "UTF-8", "EUC-JP",
// "SHIFT_JIS", "ISO-8859-1", "ANSI_X3.4-1968" in the C locale. Taken once, at the first call.
// The program makes that call at start, after setting the locale from the environment and
// before the window toolkit starts: later Qt releases switch the character type to UTF-8 as
// they start, while the names on disk stay in the user's codeset.
const std::string& SystemCodeset();

}  // namespace platform
