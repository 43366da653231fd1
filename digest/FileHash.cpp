#include "digest/FileHash.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <system_error>

#include "digest/BlockWorker.h"
#include "digest/ShaEngine.h"
#include "platform/FileSystem.h"
#include "platform/ReadAhead.h"
#include "text/Hex.h"

namespace digest {
namespace {

// The largest piece the SHA worker hashes before it looks whether it should stop: a stop waits
// at most this long for it (well under a millisecond with any of the three hashes).
constexpr std::size_t kShaPiece = std::size_t{64} << 10;

// Whether the end of the input falls on a progress step. A step follows every 128th piece of
// 4096 bytes; at the end, the last piece may be shorter, and it still counts when it is the
// 128th since the previous step (the pieces before it in that run are whole).
bool EndCompletesAStep(std::int64_t total) {
  return total % kStepBytes > kStepBytes - static_cast<std::int64_t>(kReadSize);
}

class Md5Sink {
 public:
  Md5Sink() { MD5Init(context_); }
  explicit Md5Sink(const MD5_CTX& context) : context_(context) {}
  // `size` is at most one step's worth of bytes, far below the engine's 32-bit limit.
  void Update(const unsigned char* data, std::size_t size) {
    MD5Update(context_, data, static_cast<std::uint32_t>(size));
  }
  void Final(Md5Digest& digest) { MD5Final(digest, context_); }

 private:
  MD5_CTX context_;
};

class ShaSink {
 public:
  explicit ShaSink(ShaHasher& hasher) : hasher_(hasher) {}
  void Update(const unsigned char* data, std::size_t size) { hasher_.Update(data, size); }

 private:
  ShaHasher& hasher_;
};

// Feeds blocks to a hash and takes the progress steps at their places in the byte stream,
// whatever the sizes of the blocks.
template <typename Sink>
class SteppedHasher {
 public:
  SteppedHasher(const HashSteps& steps, Sink& sink) : steps_(steps), sink_(sink) {}
  // Goes on after `total` bytes hashed elsewhere: the next step is where it would have been.
  SteppedHasher(const HashSteps& steps, Sink& sink, std::int64_t total)
      : steps_(steps),
        sink_(sink),
        total_(total),
        next_step_((total / kStepBytes + 1) * kStepBytes) {}

  // Hashes one block; false when a step asked to stop.
  bool Absorb(const unsigned char* data, std::size_t size) {
    while (size > 0) {
      const auto to_step = static_cast<std::size_t>(next_step_ - total_);
      const std::size_t part = std::min(size, to_step);
      sink_.Update(data, part);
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

  // The step that the end of the input may complete; false when it asked to stop.
  bool TakeEndStep() { return !EndCompletesAStep(total_) || steps_.on_step(total_); }

  std::int64_t total() const { return total_; }

 private:
  const HashSteps& steps_;
  Sink& sink_;
  std::int64_t total_ = 0;
  std::int64_t next_step_ = kStepBytes;
};

// Hashes, on a thread of its own, the block that it is handed, while the caller's thread hashes
// the same block with MD5. One block at a time: the caller waits for it before the block goes
// back to the reader.
class ShaWorker {
 public:
  explicit ShaWorker(ShaHasher& hasher)
      : worker_(
            [this, &hasher](const unsigned char* data, std::size_t size) {
              while (size > 0 && !abandon_.load(std::memory_order_relaxed)) {
                const std::size_t part = std::min(size, kShaPiece);
                hasher.Update(data, part);
                data += part;
                size -= part;
              }
              return true;
            },
            BlockWorker::Ending::kJoin) {}

  ~ShaWorker() { abandon_.store(true, std::memory_order_relaxed); }

  ShaWorker(const ShaWorker&) = delete;
  ShaWorker& operator=(const ShaWorker&) = delete;

  void Begin(const unsigned char* data, std::size_t size) { worker_.Begin(data, size); }

  // Asks the worker to leave the rest of its block unhashed: the digest will not be used.
  void Abandon() { abandon_.store(true, std::memory_order_relaxed); }

  // Waits until the worker is done with its block (or has abandoned it).
  void Wait() { worker_.Wait(); }

 private:
  std::atomic<bool> abandon_{false};
  BlockWorker worker_;  // last: its thread starts when everything it uses is in place
};

// The end of a complete input for the SHA side: its digest text, or a failure when the library
// gave none.
HashEnd FinishSha(ShaHasher& hasher, FileHashResult& result) {
  const std::vector<unsigned char> digest = hasher.Finish();
  if (digest.empty()) {
    result.error = std::make_error_code(std::errc::function_not_supported);
    return HashEnd::kReadFailed;
  }
  result.extra_digest = text::LowerHex(digest);
  return HashEnd::kComplete;
}

// MD5 alone, on the caller's thread: the program's usual reading.
class Md5Only {
 public:
  Md5Only(const HashSteps& steps, bool md5_text) : hasher_(steps, md5_), md5_text_(md5_text) {}
  Md5Only(const HashSteps& steps, const Md5Resume& from)
      : md5_(from.context), hasher_(steps, md5_, from.bytes), md5_text_(false) {}

  bool Absorb(const unsigned char* data, std::size_t size) { return hasher_.Absorb(data, size); }

  HashEnd End(FileHashResult& result) {
    if (!hasher_.TakeEndStep()) return HashEnd::kStopped;
    md5_.Final(result.digest);
    if (md5_text_) result.extra_digest = DigestText(result.digest);
    return HashEnd::kComplete;
  }

  std::int64_t total() const { return hasher_.total(); }

 private:
  Md5Sink md5_;
  SteppedHasher<Md5Sink> hasher_;
  bool md5_text_;
};

// MD5 on the caller's thread and a SHA hash on the worker's, block by block.
class Md5AndSha {
 public:
  Md5AndSha(const HashSteps& steps, ShaHasher& sha)
      : hasher_(steps, md5_), sha_(sha), worker_(sha) {}

  bool Absorb(const unsigned char* data, std::size_t size) {
    worker_.Begin(data, size);
    const bool go_on = hasher_.Absorb(data, size);
    if (!go_on) worker_.Abandon();
    worker_.Wait();
    return go_on;
  }

  HashEnd End(FileHashResult& result) {
    if (!hasher_.TakeEndStep()) return HashEnd::kStopped;
    // The worker is idle: it finished the last block before that block was handed back.
    const HashEnd end = FinishSha(sha_, result);
    if (end == HashEnd::kComplete) md5_.Final(result.digest);
    return end;
  }

  std::int64_t total() const { return hasher_.total(); }

 private:
  Md5Sink md5_;
  SteppedHasher<Md5Sink> hasher_;
  ShaHasher& sha_;
  ShaWorker worker_;
};

// MD5 and a SHA hash both on the caller's thread, part by part: for a system that has no thread
// to spare for the SHA side.
class Md5AndShaHere {
 public:
  Md5AndShaHere(const HashSteps& steps, ShaHasher& sha)
      : sink_{Md5Sink(), ShaSink(sha)}, hasher_(steps, sink_), sha_(sha) {}

  bool Absorb(const unsigned char* data, std::size_t size) { return hasher_.Absorb(data, size); }

  HashEnd End(FileHashResult& result) {
    if (!hasher_.TakeEndStep()) return HashEnd::kStopped;
    const HashEnd end = FinishSha(sha_, result);
    if (end == HashEnd::kComplete) sink_.md5.Final(result.digest);
    return end;
  }

  std::int64_t total() const { return hasher_.total(); }

 private:
  struct BothSinks {
    Md5Sink md5;
    ShaSink sha;
    void Update(const unsigned char* data, std::size_t size) {
      md5.Update(data, size);
      sha.Update(data, size);
    }
  };

  BothSinks sink_;
  SteppedHasher<BothSinks> hasher_;
  ShaHasher& sha_;
};

// A SHA hash alone, on the caller's thread.
class ShaOnly {
 public:
  ShaOnly(const HashSteps& steps, ShaHasher& sha) : sink_(sha), hasher_(steps, sink_), sha_(sha) {}

  bool Absorb(const unsigned char* data, std::size_t size) { return hasher_.Absorb(data, size); }

  HashEnd End(FileHashResult& result) {
    if (!hasher_.TakeEndStep()) return HashEnd::kStopped;
    return FinishSha(sha_, result);
  }

  std::int64_t total() const { return hasher_.total(); }

 private:
  ShaSink sink_;
  SteppedHasher<ShaSink> hasher_;
  ShaHasher& sha_;
};

// Takes the stream's events to one of the four ends, handing each block to `consumer`.
template <typename Consumer>
FileHashResult Drive(platform::BlockStream& stream, const HashSteps& steps, Consumer& consumer) {
  using Kind = platform::ReadEvent::Kind;
  FileHashResult result;
  for (;;) {
    const platform::ReadEvent event = stream.Next(kWaitSlice);
    switch (event.kind) {
      case Kind::kPending:
        if (steps.on_wait && !steps.on_wait()) {
          result.end = HashEnd::kStopped;
          result.bytes_read = consumer.total();
          return result;
        }
        break;
      case Kind::kData: {
        const bool go_on = consumer.Absorb(event.data, event.size);
        stream.Recycle();
        if (!go_on) {
          result.end = HashEnd::kStopped;
          result.bytes_read = consumer.total();
          return result;
        }
        break;
      }
      case Kind::kEnd:
        result.end = consumer.End(result);
        result.bytes_read = consumer.total();
        if (result.end != HashEnd::kComplete) {
          result.digest = {};
          result.extra_digest.clear();
        }
        return result;
      case Kind::kFailed:
      case Kind::kCannotOpen:
        result.end = event.kind == Kind::kFailed ? HashEnd::kReadFailed : HashEnd::kCannotOpen;
        result.error = event.error;
        result.bytes_read = consumer.total();
        return result;
    }
  }
}

FileHashResult Unsupported() {
  FileHashResult result;
  result.end = HashEnd::kReadFailed;
  result.error = std::make_error_code(std::errc::function_not_supported);
  return result;
}

}  // namespace

FileHashResult HashStream(platform::BlockStream& stream, const HashSteps& steps,
                          std::optional<HashKind> extra) {
  if (!extra || *extra == HashKind::kMd5) {
    Md5Only md5(steps, extra.has_value());
    return Drive(stream, steps, md5);
  }
  const std::unique_ptr<ShaHasher> sha = MakeShaHasher(*extra);
  if (!sha) return Unsupported();
  std::optional<Md5AndSha> both;
  try {
    both.emplace(steps, *sha);
  } catch (const std::system_error&) {
    // No thread to be had: both hashes on this one, slower but the same.
    Md5AndShaHere here(steps, *sha);
    return Drive(stream, steps, here);
  }
  return Drive(stream, steps, *both);
}

FileHashResult ResumeMd5(platform::BlockStream& rest, const Md5Resume& from,
                         const HashSteps& steps) {
  Md5Only md5(steps, from);
  return Drive(rest, steps, md5);
}

FileHashResult HashStreamAlone(platform::BlockStream& stream, HashKind kind,
                               const HashSteps& steps) {
  if (kind == HashKind::kMd5) return HashStream(stream, steps, kind);
  const std::unique_ptr<ShaHasher> sha = MakeShaHasher(kind);
  if (!sha) return Unsupported();
  ShaOnly alone(steps, *sha);
  return Drive(stream, steps, alone);
}

FileHashResult HashFile(const std::string& path, const HashSteps& steps,
                        const platform::ReadAheadOptions& options, std::optional<HashKind> extra) {
  // Only a regular file is hashed: a FIFO could block for ever and a folder has no contents.
  if (!platform::FileExists(path)) return FileHashResult{};
  const std::unique_ptr<platform::BlockStream> stream = platform::ReadAhead(path, options);
  return HashStream(*stream, steps, extra);
}

FileHashResult HashFile(const std::string& path, const HashSteps& steps,
                        std::optional<HashKind> extra) {
  return HashFile(path, steps, platform::ReadAheadOptions{}, extra);
}

FileHashResult HashFileAlone(const std::string& path, HashKind kind, const HashSteps& steps,
                             const platform::ReadAheadOptions& options) {
  if (!platform::FileExists(path)) return FileHashResult{};
  const std::unique_ptr<platform::BlockStream> stream = platform::ReadAhead(path, options);
  return HashStreamAlone(*stream, kind, steps);
}

FileHashResult HashFileAlone(const std::string& path, HashKind kind, const HashSteps& steps) {
  return HashFileAlone(path, kind, steps, platform::ReadAheadOptions{});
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
