// Work left behind, and the end of the program, on Windows.
//
// A thread that waits in a synchronous call for a medium that stopped answering (a share whose
// server went away) can be asked to return: CancelSynchronousIo makes the call fail with
// ERROR_OPERATION_ABORTED. The work is asked so when its caller walks away, and every piece still
// under way once more when the program ends; a call that even that does not end is left to the
// end of the process.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Detached.h"
#include "platform/Process.h"

namespace platform {
namespace detail {
namespace {

// The threads of detached work, while their work runs, so that the program's end can release
// them all.
class Holds {
 public:
  void Add(const std::shared_ptr<void>& hold) {
    const std::lock_guard lock(mutex_);
    std::erase_if(holds_, [](const std::weak_ptr<void>& held) { return held.expired(); });
    holds_.push_back(hold);
  }

  void ReleaseAll() {
    std::vector<std::shared_ptr<void>> running;
    {
      const std::lock_guard lock(mutex_);
      for (const std::weak_ptr<void>& held : holds_) {
        if (std::shared_ptr<void> hold = held.lock()) running.push_back(std::move(hold));
      }
    }
    for (const std::shared_ptr<void>& hold : running) ReleaseFromCall(hold);
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<void>> holds_;
};

Holds& RunningThreads() {
  static Holds holds;
  return holds;
}

}  // namespace

std::shared_ptr<void> HoldOnThisThread() {
  // GetCurrentThread() is a pseudo handle that means "the calling thread" to whoever uses it: a
  // real handle, valid on any thread, is a duplicate of it.
  HANDLE thread = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0,
                       FALSE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  std::shared_ptr<void> hold(thread, [](HANDLE handle) { CloseHandle(handle); });
  RunningThreads().Add(hold);
  return hold;
}

void ReleaseFromCall(const std::shared_ptr<void>& hold) {
  if (hold) CancelSynchronousIo(static_cast<HANDLE>(hold.get()));
}

}  // namespace detail

// Ending the process ends every thread of it: the started process is the program's own.
void PrepareProgramEnd() {}

int FinishProgram(int status) {
  LeaveNothingBehind();
  if (DetachedWorkUnderWay() == 0) return status;
  detail::RunningThreads().ReleaseAll();
  // Only the standard streams: flushing every stream would wait for the lock of a file that a
  // stuck thread is reading.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace platform
