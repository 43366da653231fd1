#pragma once
// A thread that nobody waits for: it ends by itself once its work returns.
//
// On Windows the thread is the system's own, not one of MinGW's POSIX thread emulation: that
// library hands a new thread bookkeeping that a thread ending at the same moment can still empty,
// and the new thread then ends at once without running its work (seen under Wine whenever
// threads come and go quickly on a busy machine; a step that never ran left the window waiting).

#include <functional>

namespace platform {

// Runs `work` on a new thread; false, with the work not run, when the system gives no thread.
bool StartDetachedThread(std::function<void()> work);

}  // namespace platform
