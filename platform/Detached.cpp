#include "platform/Detached.h"

#include "platform/Sync.h"
#include "platform/Thread.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace platform {
namespace detail {

struct DetachedState {
  Mutex mutex;
  ConditionVariable changed;
  std::function<void()> work;
  std::shared_ptr<void> hold;  // the thread, while its work runs
  // Set under the mutex, and read without it by a caller that looks before it sleeps.
  std::atomic<bool> ended{false};
};

}  // namespace detail

namespace {

// How long a caller looks for the end of the work before it sleeps: a look at a local file takes
// less, and a caller that sleeps has to be woken, which on a busy machine costs far more.
constexpr auto kLookBeforeSleeping = std::chrono::microseconds(200);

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
  if (!StartDetachedThread([state = state_] { RunOnItsThread(state); })) {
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
  const auto stop_looking =
      std::chrono::steady_clock::now() +
      std::min<std::chrono::steady_clock::duration>(kLookBeforeSleeping, patience);
  while (!state_->ended.load() && std::chrono::steady_clock::now() < stop_looking)
    std::this_thread::yield();
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, patience, [this] { return state_->ended.load(); });
}

}  // namespace detail

int DetachedWorkUnderWay() {
  return g_under_way.load();
}

}  // namespace platform
