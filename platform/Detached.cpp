#include "platform/Detached.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace detail {

struct DetachedState {
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> work;
  std::shared_ptr<void> hold;  // the thread, while its work runs
  bool ended = false;
};

}  // namespace detail

namespace {

// Constant-initialised and trivially destroyed: work that outlives main may still count down.
std::atomic<int> g_under_way{0};

void RunOnItsThread(std::shared_ptr<detail::DetachedState> state) {
  {
    const std::lock_guard lock(state->mutex);
    state->hold = detail::HoldOnThisThread();
  }
  state->work();
  // What the work holds goes here, on its own thread, whether or not anyone still waits for it.
  state->work = nullptr;
  {
    const std::lock_guard lock(state->mutex);
    state->ended = true;
    state->hold.reset();
  }
  state->changed.notify_all();
  state.reset();
  g_under_way.fetch_sub(1);
}

}  // namespace

namespace detail {

DetachedRun::DetachedRun(std::function<void()> work) : state_(std::make_shared<DetachedState>()) {
  state_->work = std::move(work);
  g_under_way.fetch_add(1);
  try {
    std::thread(RunOnItsThread, state_).detach();
  } catch (const std::system_error&) {
    g_under_way.fetch_sub(1);
    // No thread to be had: the work runs here, as it would without one.
    state_->work();
    state_->work = nullptr;
    state_->ended = true;
  }
}

DetachedRun::~DetachedRun() {
  std::shared_ptr<void> hold;
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->ended) return;
    hold = state_->hold;
  }
  if (hold) ReleaseFromCall(hold);
}

bool DetachedRun::Wait(std::chrono::milliseconds patience) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, patience, [this] { return state_->ended; });
}

}  // namespace detail

int DetachedWorkUnderWay() {
  return g_under_way.load();
}

}  // namespace platform
