#pragma once
// The lead bytes of the system's codeset (text/LeadBytes.h holds what lead bytes are).

#include "text/LeadBytes.h"

namespace platform {

// The lead bytes of the user's locale codeset (SystemCodeset), taken once at the first call.
const text::LeadByteSet& SystemLeadBytes();

}  // namespace platform
