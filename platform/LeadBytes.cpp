#include "platform/LeadBytes.h"

#include "platform/Codeset.h"

namespace platform {

const text::LeadByteSet& SystemLeadBytes() {
  static const text::LeadByteSet set = text::LeadByteSet::ForCodeset(SystemCodeset());
  return set;
}

}  // namespace platform
