#include "platform/Codeset.h"

namespace platform {

// On Windows the program's bytes are UTF-8 everywhere: names come from the system as UTF-16 and
// are converted at the call (platform/win32/Wide.h), never through the ANSI code page. So the
// codeset of every name and text the program holds is UTF-8, and SystemLeadBytes() is empty: a
// UTF-8 continuation byte is never a separator, a dot or a digit. The lead bytes of code page
// 932 matter only where bytes in that code page are handled (text::LeadByteSet::Cp932()).
const std::string& SystemCodeset() {
  static const std::string codeset = "UTF-8";
  return codeset;
}

}  // namespace platform
