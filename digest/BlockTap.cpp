#include "digest/BlockTap.h"

#include <utility>

#include "digest/BlockWorker.h"

namespace digest {
namespace {

class TappedStream final : public platform::BlockStream {
 public:
  TappedStream(std::shared_ptr<platform::BlockStream> inner, BlockSink sink)
      : inner_(inner),
        // A sink still on its block when the stream goes keeps the reading (and its blocks)
        // alive through its own share.
        sink_([inner, sink = std::move(sink)](const unsigned char* data,
                                              std::size_t size) { return sink(data, size); },
              BlockWorker::Ending::kDetach) {}

  platform::ReadEvent Next(std::chrono::milliseconds patience) override {
    if (recycle_due_) {
      if (!sink_.WaitFor(patience)) return {};  // pending: the sink is still on the last block
      recycle_due_ = false;
      inner_->Recycle();
    }
    platform::ReadEvent event = inner_->Next(patience);
    if (event.kind == platform::ReadEvent::Kind::kData) sink_.Begin(event.data, event.size);
    return event;
  }

  // The block goes back to the reader at the next Next, once the sink is done with it.
  void Recycle() override { recycle_due_ = true; }

 private:
  std::shared_ptr<platform::BlockStream> inner_;
  BlockWorker sink_;
  bool recycle_due_ = false;
};

}  // namespace

std::unique_ptr<platform::BlockStream> TapBlocks(std::shared_ptr<platform::BlockStream> inner,
                                                 BlockSink sink) {
  return std::make_unique<TappedStream>(std::move(inner), std::move(sink));
}

}  // namespace digest
