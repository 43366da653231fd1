#include "digest/BlockWorker.h"

#include <mutex>
#include <system_error>
#include <utility>

#include "platform/Sync.h"
#include "platform/Thread.h"

namespace digest {

// What the worker and its thread share; a detached thread keeps it while it is on its block.
struct BlockWorker::State {
  explicit State(BlockJob job_in) : job(std::move(job_in)) {}

  BlockJob job;
  // The system's own locks, taken once per block (platform/Sync.h says why).
  platform::Mutex mutex;
  platform::ConditionVariable work_ready;
  platform::ConditionVariable work_done;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool busy = false;   // the job has a block
  bool wanted = true;  // the job takes further blocks
  bool quit = false;   // the worker has gone

  void Run() {
    std::unique_lock<platform::Mutex> lock(mutex);
    for (;;) {
      work_ready.wait(lock, [this] { return busy || quit; });
      if (quit) return;
      const unsigned char* block = data;
      const std::size_t length = size;
      lock.unlock();
      const bool more = job(block, length);
      lock.lock();
      if (!more) wanted = false;
      busy = false;
      work_done.notify_all();
    }
  }
};

BlockWorker::BlockWorker(BlockJob job, Ending ending)
    : state_(std::make_shared<State>(std::move(job))), ending_(ending) {
  auto run = [state = state_] { state->Run(); };
  if (ending_ == Ending::kJoin) {
    thread_ = std::thread(std::move(run));
  } else if (!platform::StartDetachedThread(std::move(run))) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
}

BlockWorker::~BlockWorker() {
  {
    const std::lock_guard<platform::Mutex> lock(state_->mutex);
    state_->quit = true;
  }
  state_->work_ready.notify_all();
  // A detached worker's thread ends by itself once it sees `quit`.
  if (ending_ == Ending::kJoin) thread_.join();
}

bool BlockWorker::Begin(const unsigned char* data, std::size_t size) {
  {
    const std::lock_guard<platform::Mutex> lock(state_->mutex);
    if (!state_->wanted) return false;
    state_->data = data;
    state_->size = size;
    state_->busy = true;
  }
  state_->work_ready.notify_all();
  return true;
}

void BlockWorker::Wait() {
  std::unique_lock<platform::Mutex> lock(state_->mutex);
  state_->work_done.wait(lock, [this] { return !state_->busy; });
}

bool BlockWorker::WaitFor(std::chrono::milliseconds patience) {
  std::unique_lock<platform::Mutex> lock(state_->mutex);
  return state_->work_done.wait_for(lock, patience, [this] { return !state_->busy; });
}

}  // namespace digest
