// What happens when a checked memory or string function (_FORTIFY_SOURCE) finds that a copy would
// run past the end of its buffer: the program ends at once, as the system's own fail-fast ends a
// program whose memory is no longer to be trusted. No handler runs and nothing is written.
//
// GCC's libssp, which has the checked functions for MinGW-w64, has this end too, but in the one
// object that also sets up the stack protector's guard value (which this program, built without
// -fstack-protector, does not use) by opening a cryptographic service provider before main, a
// slow start. Defined here, in the program's own objects, it keeps that object out.

#include <windows.h>

#include <cstdlib>

extern "C" [[noreturn]] void __chk_fail() {
  RaiseFailFastException(nullptr, nullptr, 0);
  std::abort();  // not reached: the system ends the process
}
