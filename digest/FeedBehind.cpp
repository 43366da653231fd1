#include "digest/FeedBehind.h"

#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/Sync.h"

namespace digest {
namespace {

// The bytes held for the sink, shared by the stream, the tap's thread that copies the blocks in
// and the feeder's thread that hands them on; the feeder keeps it while it is on a block.
struct Backlog {
  Backlog(KeptBytes kept, BlockSink sink_in, std::size_t bound_in)
      : sink(std::move(sink_in)),
        bound(bound_in),
        blocks(std::move(kept.blocks)),
        bytes(static_cast<std::size_t>(kept.bytes)) {}

  const BlockSink sink;
  const std::size_t bound;

  platform::Mutex mutex;
  platform::ConditionVariable changed;
  std::deque<std::vector<unsigned char>> blocks;
  std::size_t bytes;       // held: queued, being copied in or being fed
  bool refused = false;    // the sink wants no more
  bool abandoned = false;  // the stream has gone

  // On the tap's thread: a copy of the block behind the others, once there is room for it.
  bool Add(const unsigned char* data, std::size_t size) {
    {
      std::unique_lock<platform::Mutex> lock(mutex);
      changed.wait(lock,
                   [&] { return refused || abandoned || bytes == 0 || bytes + size <= bound; });
      if (refused || abandoned) return false;
      bytes += size;
    }
    std::vector<unsigned char> copy(data, data + size);
    {
      const std::lock_guard<platform::Mutex> lock(mutex);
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
      const std::size_t fed = block.size();
      block = {};  // let go before the room is given
      lock.lock();
      bytes -= fed;
      if (!more) {
        refused = true;
        blocks.clear();
        bytes = 0;
      }
      changed.notify_all();
    }
  }

  bool AwaitFed(std::chrono::milliseconds patience) {
    std::unique_lock<platform::Mutex> lock(mutex);
    return changed.wait_for(lock, patience, [this] { return refused || bytes == 0; });
  }

  void Abandon() {
    {
      const std::lock_guard<platform::Mutex> lock(mutex);
      abandoned = true;
      blocks.clear();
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
    std::thread([backlog = backlog_] { backlog->Feed(); }).detach();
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
