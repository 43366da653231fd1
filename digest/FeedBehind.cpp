#include "digest/FeedBehind.h"

#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/Sync.h"
#include "platform/Thread.h"

namespace digest {
namespace {

// Fed blocks kept for the copies of later ones, at most: once the check has caught up with the
// hashing, its few blocks in flight are filled again rather than allocated anew (every page of a
// fresh block costs a fault; under Wine that came to a second core's worth). Beyond these, and
// once the check has been fed everything, a fed block is let go.
constexpr std::size_t kSpareBlocks = 4;

// The bytes held for the sink, shared by the stream, the tap's thread that copies the blocks in
// and the feeder's thread that hands them on; the feeder keeps it while it is on a block.
struct Backlog {
  Backlog(KeptBytes kept, BlockSink sink_in, std::size_t bound_in)
      : sink(std::move(sink_in)), bound(bound_in), blocks(std::move(kept.blocks)) {
    for (const std::vector<unsigned char>& block : blocks) {
      unfed += block.size();
      held += block.capacity();
    }
  }

  const BlockSink sink;
  const std::size_t bound;

  platform::Mutex mutex;
  platform::ConditionVariable changed;
  std::deque<std::vector<unsigned char>> blocks;
  std::vector<std::vector<unsigned char>> spares;  // fed, to be filled again
  std::size_t unfed = 0;                           // bytes queued, being copied in or being fed
  std::size_t held = 0;    // the memory of the blocks queued, being fed and spare
  bool refused = false;    // the sink wants no more
  bool abandoned = false;  // the stream has gone

  // On the tap's thread: a copy of the block behind the others, once there is room for it. A
  // block always has room when nothing else waits to be fed.
  bool Add(const unsigned char* data, std::size_t size) {
    std::vector<unsigned char> copy;
    {
      std::unique_lock<platform::Mutex> lock(mutex);
      changed.wait(lock,
                   [&] { return refused || abandoned || unfed == 0 || held + size <= bound; });
      if (refused || abandoned) return false;
      if (!spares.empty()) {
        copy = std::move(spares.back());
        spares.pop_back();
        held -= copy.capacity();
      }
      unfed += size;
    }
    copy.assign(data, data + size);
    {
      const std::lock_guard<platform::Mutex> lock(mutex);
      held += copy.capacity();
      blocks.push_back(std::move(copy));
    }
    changed.notify_all();
    return true;
  }

  // On the feeder's thread: block after block to the sink, until the stream goes.
  void Feed() {
    std::unique_lock<platform::Mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return abandoned || !blocks.empty(); });
      if (abandoned) return;
      std::vector<unsigned char> block = std::move(blocks.front());
      blocks.pop_front();
      lock.unlock();
      const bool more = sink(block.data(), block.size());
      lock.lock();
      unfed -= block.size();
      if (!more) {
        refused = true;
        blocks.clear();
        spares.clear();
        unfed = 0;
        held = 0;
      } else if (spares.size() < kSpareBlocks && held <= bound && !abandoned) {
        spares.push_back(std::move(block));
      } else {
        held -= block.capacity();
      }
      changed.notify_all();
      if (block.capacity() != 0) {
        lock.unlock();
        block = {};
        lock.lock();
      }
    }
  }

  bool AwaitFed(std::chrono::milliseconds patience) {
    std::unique_lock<platform::Mutex> lock(mutex);
    return changed.wait_for(lock, patience, [this] { return refused || unfed == 0; });
  }

  void Abandon() {
    {
      const std::lock_guard<platform::Mutex> lock(mutex);
      abandoned = true;
      blocks.clear();
      spares.clear();
    }
    changed.notify_all();
  }
};

class BehindStream final : public platform::BlockStream {
 public:
  BehindStream(KeptBytes kept, std::shared_ptr<platform::BlockStream> rest, BlockSink sink,
               std::size_t bound)
      : backlog_(std::make_shared<Backlog>(std::move(kept), std::move(sink), bound)),
        tapped_(TapBlocks(std::move(rest),
                          [backlog = backlog_](const unsigned char* data, std::size_t size) {
                            return backlog->Add(data, size);
                          })) {
    // A sink caught in a call that does not return (a verifier that stopped reading) is walked
    // away from: the thread holds its own share of what it uses.
    if (!platform::StartDetachedThread([backlog = backlog_] { backlog->Feed(); }))
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }

  ~BehindStream() override { backlog_->Abandon(); }
  BehindStream(const BehindStream&) = delete;
  BehindStream& operator=(const BehindStream&) = delete;

  platform::ReadEvent Next(std::chrono::milliseconds patience) override {
    if (!end_) {
      const platform::ReadEvent event = tapped_->Next(patience);
      if (event.kind != platform::ReadEvent::Kind::kEnd) return event;
      end_ = event;
    }
    // The end is the sink's too: it comes once the sink has had every byte.
    return backlog_->AwaitFed(patience) ? *end_ : platform::ReadEvent{};
  }

  void Recycle() override { tapped_->Recycle(); }

 private:
  std::shared_ptr<Backlog> backlog_;
  std::unique_ptr<platform::BlockStream> tapped_;
  std::optional<platform::ReadEvent> end_;
};

}  // namespace

std::unique_ptr<platform::BlockStream> FeedBehind(KeptBytes kept,
                                                  std::shared_ptr<platform::BlockStream> rest,
                                                  BlockSink sink, std::size_t bound) {
  return std::make_unique<BehindStream>(std::move(kept), std::move(rest), std::move(sink), bound);
}

}  // namespace digest
