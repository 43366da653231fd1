#pragma once
// A thread that nobody waits for: it ends by itself once its work returns.
//
// On Windows the thread is the system's own: a detached thread of MinGW's POSIX thread emulation
// can end before it has run its work when other detached threads end at the same moment.

#include <functional>

namespace platform {

// Runs `work` on a new thread; false, with the work not run, when the system gives no thread.
bool StartDetachedThread(std::function<void()> work);

}  // namespace platform
