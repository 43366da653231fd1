/*
 * The locale's codeset as nl_langinfo names it at the first call, kept from then on.
 */
#include <langinfo.h>

#include "platform/Codeset.h"

namespace platform {

const std::string& SystemCodeset() {
  static const std::string codeset = [] {
    const char* name = nl_langinfo(CODESET);
    return std::string(name != nullptr ? name : "");
  }();
  return codeset;
}

}  // namespace platform
