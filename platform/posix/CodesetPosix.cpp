#include <langinfo.h>

#include "platform/LeadBytes.h"

namespace platform {

const LeadByteSet& SystemLeadBytes() {
  static const LeadByteSet set = [] {
    const char* codeset = nl_langinfo(CODESET);
    return LeadByteSet::ForCodeset(codeset != nullptr ? codeset : "");
  }();
  return set;
}

}  // namespace platform
