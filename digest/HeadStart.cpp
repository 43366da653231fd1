#include "digest/HeadStart.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "digest/Md5.h"
#include "platform/Detached.h"
#include "platform/Process.h"
#include "platform/Sync.h"

namespace digest {
namespace {

// How long the head start waits for a block before it looks again whether it is to stop: the
// longest that a take-over waits for it while the reading is slow.
constexpr std::chrono::milliseconds kBlockPatience{10};
// How long the program's start waits for the reading to be under way, at most: see the
// constructor.
constexpr std::chrono::milliseconds kBeginPatience{50};
// The most bytes given to the MD5 engine at once (its lengths are 32-bit).
constexpr std::size_t kLargestUpdate = std::size_t{1} << 30;

// The rest of a reading of which the head start has already met the next event: its end, or the
// block that it left unhashed at the bound of its kept bytes. That event comes first.
class RestOfReading : public platform::BlockStream {
 public:
  RestOfReading(std::unique_ptr<platform::BlockStream> stream,
                std::optional<platform::ReadEvent> first)
      : stream_(std::move(stream)), first_(std::move(first)) {}

  platform::ReadEvent Next(std::chrono::milliseconds patience) override {
    if (!first_) return stream_->Next(patience);
    const platform::ReadEvent event = *first_;
    // After the end nothing more arrives; a block is handed out once.
    if (event.kind == platform::ReadEvent::Kind::kData) first_.reset();
    return event;
  }
  void Recycle() override { stream_->Recycle(); }

 private:
  std::unique_ptr<platform::BlockStream> stream_;
  std::optional<platform::ReadEvent> first_;
};

}  // namespace

// Shared by the owner and the head start's thread, which may outlive the owner in a call on the
// file that does not return.
struct HeadStart::State {
  std::string path;
  Open open;
  Stat stat;
  Keep keep;
  std::thread::id owner;
  std::chrono::milliseconds delay{};

  platform::Mutex mutex;
  platform::ConditionVariable changed;  // begun or parked; or, for the thread, stop
  bool stop = false;                    // asked of the thread
  bool begun = false;                   // the reading has been made, or the thread has stopped
  bool parked = false;                  // the thread has stopped; what follows is the owner's

  // The thread's own until it parks.
  std::optional<platform::FileStatus> status;
  std::unique_ptr<platform::BlockStream> stream;
  // The event that the thread met last and left to the taker: the end of the reading, or the
  // block beyond the bound of the kept bytes.
  std::optional<platform::ReadEvent> next;
  Md5Resume done;
  KeptBytes kept;

  bool StopAsked() {
    const std::lock_guard<platform::Mutex> lock(mutex);
    return stop;
  }

  // Asks the thread to stop, and wakes it if it is waiting out its delay.
  void AskToStop() {
    {
      const std::lock_guard<platform::Mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
  }

  // Waits out the delay; false when asked to stop meanwhile.
  bool WaitOutDelay() {
    std::unique_lock<platform::Mutex> lock(mutex);
    return !changed.wait_for(lock, delay, [this] { return stop; });
  }

  void Park() {
    {
      const std::lock_guard<platform::Mutex> lock(mutex);
      begun = true;
      parked = true;
    }
    changed.notify_all();
  }

  void SayBegun() {
    {
      const std::lock_guard<platform::Mutex> lock(mutex);
      if (begun) return;
      begun = true;
    }
    changed.notify_all();
  }

  void Absorb(const unsigned char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t part = std::min(size, kLargestUpdate);
      MD5Update(done.context, data, static_cast<std::uint32_t>(part));
      data += part;
      size -= part;
      done.bytes += static_cast<std::int64_t>(part);
    }
  }

  // A copy of the block behind those kept; false when it would pass the bound.
  bool KeepCopy(const platform::ReadEvent& event) {
    if (kept.bytes < 0 || static_cast<std::size_t>(kept.bytes) > keep.bound ||
        event.size > keep.bound - static_cast<std::size_t>(kept.bytes))
      return false;
    kept.blocks.emplace_back(event.data, event.data + event.size);
    kept.bytes += static_cast<std::int64_t>(event.size);
    return true;
  }

  // Hashes block after block until asked to stop, until the reading ends or, keeping, until the
  // bound; a block is always hashed whole and handed back before the thread parks, except the
  // one beyond the bound, which is left unhashed to the taker.
  void Run() {
    MD5Init(done.context);
    if (delay > std::chrono::milliseconds::zero() && !WaitOutDelay()) return;
    status = stat(path);
    if (!status || StopAsked()) return;
    const bool keeping = keep.wanted && keep.wanted(path);
    if (StopAsked()) return;
    stream = open(path);
    SayBegun();
    // Ahead of need: the window being built comes first. (After the reading has started, whose
    // own threads or process keep the usual priority.)
    platform::LowerThisThreadPriority();
    while (stream && !StopAsked()) {
      const platform::ReadEvent event = stream->Next(kBlockPatience);
      if (event.kind == platform::ReadEvent::Kind::kPending) continue;
      if (event.kind != platform::ReadEvent::Kind::kData || (keeping && !KeepCopy(event))) {
        next = event;
        return;
      }
      Absorb(event.data, event.size);
      stream->Recycle();
    }
  }
};

HeadStart::HeadStart(std::string path, std::chrono::milliseconds delay, Keep keep)
    : HeadStart(
          std::move(path), [](const std::string& file) { return platform::ReadAhead(file); },
          platform::StatFile, delay, std::move(keep)) {}

HeadStart::HeadStart(std::string path, Open open, Stat stat, std::chrono::milliseconds delay,
                     Keep keep)
    : state_(std::make_shared<State>()) {
  state_->path = std::move(path);
  state_->open = std::move(open);
  state_->stat = std::move(stat);
  state_->keep = std::move(keep);
  state_->owner = std::this_thread::get_id();
  state_->delay = delay;
  run_ = std::make_unique<platform::Detached<bool>>([state = state_] {
    // Without a thread of its own the work would run here and now, the whole file before the
    // window: then there is no head start.
    if (std::this_thread::get_id() != state->owner) {
      try {
        state->Run();
      } catch (...) {
        // No memory or no reader to be had: nothing to hand over, the analysis reads the file.
        state->stream.reset();
        state->kept = {};
      }
    }
    state->Park();
    return true;
  });
  // The threads of the reading start before the program goes on: a thread's start waits for any
  // library being loaded meanwhile, and the widget set's, loaded next, can be slow to load. Only
  // the start is waited for, never a read. A head start with a delay begins its reading later.
  if (delay > std::chrono::milliseconds::zero()) return;
  std::unique_lock<platform::Mutex> lock(state_->mutex);
  state_->changed.wait_for(lock, kBeginPatience, [this] { return state_->begun; });
}

const std::string& HeadStart::path() const {
  return state_->path;
}

HeadStart::~HeadStart() {
  state_->AskToStop();
}

bool HeadStart::Stop(std::chrono::milliseconds patience) {
  State& state = *state_;
  state.AskToStop();
  std::unique_lock<platform::Mutex> lock(state.mutex);
  return state.changed.wait_for(lock, patience, [&state] { return state.parked; });
}

std::optional<HeadStartProgress> HeadStart::TakeOver(std::chrono::milliseconds patience) {
  if (!Stop(patience)) return std::nullopt;
  State& state = *state_;
  const std::lock_guard<platform::Mutex> lock(state.mutex);
  // Once taken over, the stream is the taker's: a second take-over finds none.
  if (!state.status || !state.stream) return std::nullopt;
  return HeadStartProgress{state.done, *state.status,
                           std::make_unique<RestOfReading>(std::move(state.stream), state.next),
                           std::move(state.kept)};
}

}  // namespace digest
