#pragma once
// Work on a thread of its own that the caller can walk away from, and the end of a program that
// has walked away from some.
//
// A call into the system can wait for as long as a medium does not answer: a share whose server
// went away, a stalled FUSE mount, a disk that sleeps. The caller of such a call waits for it only
// as long as it chooses; work that it leaves behind owns what it uses, so nothing goes away under
// it, and it never holds up the end of the program.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

namespace detail {

struct DetachedState;

// The system's hold on the calling thread, by which another thread can ask a call that it waits
// in to return; empty where the system has no such means.
std::shared_ptr<void> HoldOnThisThread();
// Asks the call that the thread of `hold` waits in, if any, to return with an error.
void ReleaseFromCall(const std::shared_ptr<void>& hold);

// Runs `work` on a thread of its own, or at once on the caller's thread when the system gives no
// further thread (then the work has ended when the constructor returns).
class DetachedRun {
 public:
  explicit DetachedRun(std::function<void()> work);
  // Walks away from work that has not ended: it goes on alone, and where the system can, the
  // call that it waits in is asked to return.
  ~DetachedRun();
  DetachedRun(const DetachedRun&) = delete;
  DetachedRun& operator=(const DetachedRun&) = delete;

  // Waits at most `patience` for the work to end; true once it has.
  bool Wait(std::chrono::milliseconds patience);

 private:
  std::shared_ptr<DetachedState> state_;
};

}  // namespace detail

// One piece of work with a result, run away from the caller's thread.
template <typename Result>
class Detached {
 public:
  explicit Detached(std::function<Result()> work)
      : outcome_(std::make_shared<Outcome>()), run_([work = std::move(work), outcome = outcome_] {
          try {
            outcome->value.emplace(work());
          } catch (...) {
            outcome->error = std::current_exception();
          }
        }) {}

  // Waits at most `patience` for the result; true once it is there.
  bool Wait(std::chrono::milliseconds patience) { return run_.Wait(patience); }

  // The result, once Wait has said that it is there. An exception that the work threw is thrown
  // here, on the caller's thread.
  Result Take() {
    if (outcome_->error) std::rethrow_exception(outcome_->error);
    return std::move(*outcome_->value);
  }

 private:
  // Shared with the work: it outlives the caller when the caller walks away.
  struct Outcome {
    std::optional<Result> value;
    std::exception_ptr error;
  };
  std::shared_ptr<Outcome> outcome_;
  detail::DetachedRun run_;  // last: the work starts when its outcome is in place
};

// How many pieces of detached work have not ended yet, those walked away from included.
int DetachedWorkUnderWay();

// ---- The end of the program --------------------------------------------------------------------

// Called first in main, before any thread starts. Prepares an end that work left behind cannot
// hold up. On POSIX a thread that the kernel keeps in a call (a FUSE request that its server has
// taken, for one) keeps the whole process from ending, whatever the process does: so the program
// goes on in a process of its own, and the process that was started waits for it and ends with
// its status, or as soon as it tells that status (FinishProgram).
void PrepareProgramEnd();

// Ends the program with `status` once its window has gone. With no detached work under way it
// returns `status`, for main to return as usual. Otherwise the program ends here and now: the
// standard streams are flushed and the process ends without the destructors of static objects,
// which work still under way may use; calls that the system can release are released first.
// Either way, the programs that it started are ended and its temporary files removed first
// (LeaveNothingBehind, platform/Process.h).
int FinishProgram(int status);

}  // namespace platform
