#include "digest/FileHash.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/ReadAhead.h"

namespace digest {
namespace {

// Whether the end of the input falls on a progress step. A step follows every 128th piece of
// 4096 bytes; at the end, the last piece may be shorter, and it still counts when it is the
// 128th since the previous step (the pieces before it in that run are whole).
bool EndCompletesAStep(std::int64_t total) {
  return total % kStepBytes > kStepBytes - static_cast<std::int64_t>(kReadSize);
}

// Feeds blocks to the engine and takes the progress steps at their places in the byte stream,
// whatever the sizes of the blocks.
class SteppedHasher {
 public:
  explicit SteppedHasher(const HashSteps& steps) : steps_(steps) { MD5Init(context_); }

  // Hashes one block; false when a step asked to stop.
  bool Absorb(const unsigned char* data, std::size_t size) {
    while (size > 0) {
      const auto to_step = static_cast<std::size_t>(next_step_ - total_);
      const std::size_t part = std::min(size, to_step);
      MD5Update(context_, data, static_cast<std::uint32_t>(part));
      total_ += static_cast<std::int64_t>(part);
      data += part;
      size -= part;
      if (total_ == next_step_) {
        next_step_ += kStepBytes;
        if (!steps_.on_step(total_)) return false;
      }
    }
    return true;
  }

  // Ends the input; false when the step at its end asked to stop.
  bool Finish(Md5Digest& digest) {
    if (EndCompletesAStep(total_) && !steps_.on_step(total_)) return false;
    MD5Final(digest, context_);
    return true;
  }

  std::int64_t total() const { return total_; }

 private:
  const HashSteps& steps_;
  MD5_CTX context_;
  std::int64_t total_ = 0;
  std::int64_t next_step_ = kStepBytes;
};

}  // namespace

FileHashResult HashStream(platform::BlockStream& stream, const HashSteps& steps) {
  using Kind = platform::ReadEvent::Kind;
  FileHashResult result;
  SteppedHasher hasher(steps);
  for (;;) {
    const platform::ReadEvent event = stream.Next(kWaitSlice);
    switch (event.kind) {
      case Kind::kPending:
        if (steps.on_wait && !steps.on_wait()) {
          result.end = HashEnd::kStopped;
          result.bytes_read = hasher.total();
          return result;
        }
        break;
      case Kind::kData: {
        const bool go_on = hasher.Absorb(event.data, event.size);
        stream.Recycle();
        if (!go_on) {
          result.end = HashEnd::kStopped;
          result.bytes_read = hasher.total();
          return result;
        }
        break;
      }
      case Kind::kEnd:
        result.end = hasher.Finish(result.digest) ? HashEnd::kComplete : HashEnd::kStopped;
        result.bytes_read = hasher.total();
        return result;
      case Kind::kFailed:
      case Kind::kCannotOpen:
        result.end = event.kind == Kind::kFailed ? HashEnd::kReadFailed : HashEnd::kCannotOpen;
        result.error = event.error;
        result.bytes_read = hasher.total();
        return result;
    }
  }
}

FileHashResult HashFile(const std::string& path, const HashSteps& steps,
                        const platform::ReadAheadOptions& options) {
  // Only a regular file is hashed: a FIFO could block for ever and a folder has no contents.
  if (!platform::FileExists(path)) return FileHashResult{};
  const std::unique_ptr<platform::BlockStream> stream = platform::ReadAhead(path, options);
  return HashStream(*stream, steps);
}

FileHashResult HashFile(const std::string& path, const HashSteps& steps) {
  return HashFile(path, steps, platform::ReadAheadOptions{});
}

std::optional<std::int32_t> ProgressPosition(std::int64_t bytes_read, std::int64_t file_size) {
  const std::int64_t step = file_size / 100;
  if (step == 0) return std::nullopt;
  // |step| <= INT64_MAX / 100, so the division cannot overflow. The conversion to 32 bits keeps
  // the low bits, as the bar's integer position would.
  const auto quotient = static_cast<std::uint64_t>(bytes_read / step);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(quotient));
}

}  // namespace digest
