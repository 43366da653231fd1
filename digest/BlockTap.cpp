#include "digest/BlockTap.h"

#include <mutex>
#include <thread>
#include <utility>

#include "platform/Sync.h"

namespace digest {
namespace {

// What the stream and the sink's thread share; the thread may outlive the stream while a block
// is under way in the sink.
struct TapState {
  std::shared_ptr<platform::BlockStream> inner;
  BlockSink sink;
  platform::Mutex mutex;
  platform::ConditionVariable changed;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool busy = false;   // the sink has a block
  bool wanted = true;  // the sink takes further blocks
  bool quit = false;   // the stream has gone

  void Run() {
    std::unique_lock<platform::Mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return busy || quit; });
      if (quit) return;
      const unsigned char* block = data;
      const std::size_t length = size;
      lock.unlock();
      const bool more = sink(block, length);
      lock.lock();
      if (!more) wanted = false;
      busy = false;
      changed.notify_all();
    }
  }
};

class TappedStream final : public platform::BlockStream {
 public:
  explicit TappedStream(std::shared_ptr<TapState> state) : state_(std::move(state)) {
    thread_ = std::thread([state = state_] { state->Run(); });
  }

  ~TappedStream() override {
    {
      const std::lock_guard<platform::Mutex> lock(state_->mutex);
      state_->quit = true;
    }
    state_->changed.notify_all();
    // A sink still on its block keeps the reading (and its blocks) alive through its share.
    thread_.detach();
  }

  TappedStream(const TappedStream&) = delete;
  TappedStream& operator=(const TappedStream&) = delete;

  platform::ReadEvent Next(std::chrono::milliseconds patience) override {
    if (recycle_due_) {
      std::unique_lock<platform::Mutex> lock(state_->mutex);
      if (!state_->changed.wait_for(lock, patience, [this] { return !state_->busy; }))
        return {};  // pending: the sink is still on the last block
      lock.unlock();
      recycle_due_ = false;
      state_->inner->Recycle();
    }
    platform::ReadEvent event = state_->inner->Next(patience);
    if (event.kind == platform::ReadEvent::Kind::kData) {
      {
        const std::lock_guard<platform::Mutex> lock(state_->mutex);
        if (state_->wanted) {
          state_->data = event.data;
          state_->size = event.size;
          state_->busy = true;
        }
      }
      state_->changed.notify_all();
    }
    return event;
  }

  // The block goes back to the reader at the next Next, once the sink is done with it.
  void Recycle() override { recycle_due_ = true; }

 private:
  std::shared_ptr<TapState> state_;
  std::thread thread_;
  bool recycle_due_ = false;
};

}  // namespace

std::unique_ptr<platform::BlockStream> TapBlocks(std::shared_ptr<platform::BlockStream> inner,
                                                 BlockSink sink) {
  auto state = std::make_shared<TapState>();
  state->inner = std::move(inner);
  state->sink = std::move(sink);
  return std::make_unique<TappedStream>(std::move(state));
}

}  // namespace digest
