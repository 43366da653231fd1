// The read-ahead on Windows: the reads run on a thread of their own, which fills a ring of blocks
// and hands each full block to the consumer under a lock.
//
// A read that hangs (a share that stops answering, a pulled stick) must not hold up the consumer
// or the end of the program. Destroying the stream tells the reader to stop, cancels a read that
// is under way with CancelSynchronousIo, and waits a moment for the thread to end. A read that
// even the cancel does not end is left behind: the thread keeps its own share of the state it
// works on, so nothing it touches goes away under it, and the end of the process simply takes it
// along.

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "platform/ReadAhead.h"
#include "platform/Sync.h"
#include "platform/win32/Files.h"

namespace platform {
namespace {

using win32::UniqueHandle;

// How long the consumer waits for the reader to end before leaving it behind, and how often it
// cancels the reader's read meanwhile. A reader that is not stuck ends within a read of one block.
constexpr auto kReaderEndWait = std::chrono::milliseconds(100);
// The longest that the making of a stream waits for its reader thread to run.
constexpr auto kReaderStartWait = std::chrono::milliseconds(1000);
constexpr auto kCancelInterval = std::chrono::milliseconds(2);

std::error_code Errno(int code) {
  return {code, std::generic_category()};
}

// What the reader says about one block, or about the end of its work.
struct Report {
  ReadEvent::Kind kind;
  std::size_t block = 0;
  std::size_t size = 0;
  std::error_code error;
};

// The ring and the hand-over between the reader and the consumer. The reader thread owns a share
// of it, so it lives until both have let go.
struct SharedState {
  explicit SharedState(const ReadAheadOptions& options)
      : options(options), ring(options.block_size * options.blocks), free_blocks(options.blocks) {}

  const ReadAheadOptions options;
  std::vector<unsigned char> ring;

  Mutex mutex;
  ConditionVariable changed;
  std::deque<Report> reports;  // told by the reader, not yet taken by the consumer
  std::size_t free_blocks;     // blocks the reader may fill
  bool consumer_gone = false;
  bool reader_started = false;
  bool reader_done = false;

  void Tell(Report report) {
    {
      const std::lock_guard lock(mutex);
      reports.push_back(std::move(report));
    }
    changed.notify_all();
  }

  bool ConsumerGone() {
    const std::lock_guard lock(mutex);
    return consumer_gone;
  }

  // Waits until a block is free and takes it; false when the consumer has gone.
  bool TakeFreeBlock() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return free_blocks > 0 || consumer_gone; });
    if (consumer_gone) return false;
    --free_blocks;
    return true;
  }
};

// The file as the reader reads it: through ReadFile, or, when the options bring a stand-in for
// the read, through the C library's descriptor of the same file, which the stand-in takes.
class ReaderFile {
 public:
  explicit ReaderFile(UniqueHandle handle) : handle_(std::move(handle)) {}
  ~ReaderFile() { Close(); }
  ReaderFile(const ReaderFile&) = delete;
  ReaderFile& operator=(const ReaderFile&) = delete;

  // Gives the handle to a descriptor of the C library (which closes it from then on).
  bool MakeDescriptor() {
    descriptor_ =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle_.get()), _O_RDONLY | _O_BINARY);
    if (descriptor_ < 0) return false;
    handle_.Release();
    return true;
  }

  // Bytes read (0 at the end of the file), or -1 with `error` set.
  long Read(const ReadAheadOptions& options, unsigned char* data, std::size_t size,
            std::error_code& error) {
    if (options.read != nullptr) {
      errno = 0;
      const long got = options.read(descriptor_, data, size);
      if (got < 0) error = Errno(errno);
      return got;
    }
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!ReadFile(handle_.get(), data, wanted, &got, nullptr)) {
      error = win32::LastError();
      return -1;
    }
    return static_cast<long>(got);
  }

  void Close() {
    if (descriptor_ >= 0) _close(descriptor_);
    descriptor_ = -1;
    handle_.Reset();
  }

 private:
  UniqueHandle handle_;
  int descriptor_ = -1;
};

// Why the file at `path` could not be opened for reading, as on POSIX: a folder says EISDIR.
std::error_code OpenFailure(const std::wstring& path, std::error_code error) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Errno(EISDIR);
  return error;
}

// Opens the file for reading, as a regular file only: a pipe or a device opens at once and is
// refused here, a folder does not open at all.
std::unique_ptr<ReaderFile> OpenForReading(const std::wstring& path,
                                           const ReadAheadOptions& options,
                                           std::error_code& error) {
  UniqueHandle handle(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!handle) {
    error = OpenFailure(path, win32::LastError());
    return nullptr;
  }
  if (!win32::IsRegularFile(handle.get())) {
    error = Errno(EINVAL);
    return nullptr;
  }
  auto file = std::make_unique<ReaderFile>(std::move(handle));
  if (options.read != nullptr && !file->MakeDescriptor()) {
    error = Errno(EMFILE);
    return nullptr;
  }
  return file;
}

void ReadToTheEnd(SharedState& state, const std::wstring& path) {
  const ReadAheadOptions& options = state.options;
  std::error_code error;
  const std::unique_ptr<ReaderFile> file = OpenForReading(path, options, error);
  if (!file) {
    state.Tell({ReadEvent::Kind::kCannotOpen, 0, 0, error});
    return;
  }
  for (std::size_t block = 0;; block = (block + 1) % options.blocks) {
    if (!state.TakeFreeBlock()) return;
    // Fill the block whole unless the file ends: short reads are read on from where they stopped.
    unsigned char* const data = state.ring.data() + block * options.block_size;
    std::size_t filled = 0;
    bool at_end = false;
    while (filled < options.block_size) {
      if (state.ConsumerGone()) return;
      const long got = file->Read(options, data + filled, options.block_size - filled, error);
      if (got > 0) {
        filled += static_cast<std::size_t>(got);
      } else if (got == 0) {
        at_end = true;
        break;
      } else if (error != std::errc::interrupted) {
        // A cancelled read is the consumer leaving, not a failure to tell. What was read before
        // a failure is handed over first: the hashing gets as far as the medium let it,
        // whatever the size of the blocks.
        if (state.ConsumerGone()) return;
        if (filled > 0) state.Tell({ReadEvent::Kind::kData, block, filled, {}});
        state.Tell({ReadEvent::Kind::kFailed, 0, 0, error});
        return;
      }
    }
    if (filled > 0) {
      state.Tell({ReadEvent::Kind::kData, block, filled, {}});
    } else {
      const std::lock_guard lock(state.mutex);
      ++state.free_blocks;  // nothing was put into it
    }
    if (at_end) {
      file->Close();  // before the end is told, so that the file is closed when the hashing ends
      state.Tell({ReadEvent::Kind::kEnd, 0, 0, {}});
      return;
    }
  }
}

// What the reader thread starts with; the thread owns it.
struct ReaderStart {
  std::shared_ptr<SharedState> state;
  std::wstring path;
};

unsigned __stdcall ReaderThread(void* argument) {
  const std::unique_ptr<ReaderStart> start(static_cast<ReaderStart*>(argument));
  {
    const std::lock_guard lock(start->state->mutex);
    start->state->reader_started = true;
  }
  start->state->changed.notify_all();
  ReadToTheEnd(*start->state, start->path);
  {
    const std::lock_guard lock(start->state->mutex);
    start->state->reader_done = true;
  }
  start->state->changed.notify_all();
  return 0;
}

class ThreadReadAhead final : public BlockStream {
 public:
  ThreadReadAhead(const std::string& path, const ReadAheadOptions& options) {
    const auto wide = win32::SystemPath(path);
    if (!wide) {
      Finish(ReadEvent::Kind::kCannotOpen, Errno(ENOENT));  // no valid name names nothing
      return;
    }
    try {
      state_ = std::make_shared<SharedState>(Sane(options));
    } catch (const std::bad_alloc&) {
      Finish(ReadEvent::Kind::kFailed, Errno(ENOMEM));
      return;
    }
    auto start = std::make_unique<ReaderStart>(ReaderStart{state_, *wide});
    const std::uintptr_t thread =
        _beginthreadex(nullptr, 0, &ReaderThread, start.get(), 0, nullptr);
    if (thread == 0) {
      Finish(ReadEvent::Kind::kFailed, Errno(errno));
      return;
    }
    start.release();  // the thread has it now
    thread_.Reset(reinterpret_cast<HANDLE>(thread));
    // The stream is made once its reader runs. A thread's start waits for any library that
    // another thread is loading meanwhile (the loader's lock): a caller that goes on to load a
    // slow one, as the widget set's start does, would hold up the reading.
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, kReaderStartWait, [this] { return state_->reader_started; });
  }

  ~ThreadReadAhead() override {
    if (!thread_) return;
    {
      const std::lock_guard lock(state_->mutex);
      state_->consumer_gone = true;
    }
    state_->changed.notify_all();
    // A reader that waits for a block, or whose read returns, ends by itself; a read that hangs
    // is cancelled, again and again, in case the reader was only about to begin it.
    const auto give_up = std::chrono::steady_clock::now() + kReaderEndWait;
    std::unique_lock lock(state_->mutex);
    while (
        !state_->changed.wait_for(lock, kCancelInterval, [this] { return state_->reader_done; })) {
      if (std::chrono::steady_clock::now() >= give_up) break;  // left behind
      CancelSynchronousIo(thread_.get());
    }
  }

  ThreadReadAhead(const ThreadReadAhead&) = delete;
  ThreadReadAhead& operator=(const ThreadReadAhead&) = delete;

  ReadEvent Next(std::chrono::milliseconds patience) override {
    if (finished_) return final_;
    std::unique_lock lock(state_->mutex);
    const auto wait = std::max(patience, std::chrono::milliseconds(0));
    if (!state_->changed.wait_for(lock, wait, [this] { return !state_->reports.empty(); }))
      return ReadEvent{};
    const Report report = state_->reports.front();
    state_->reports.pop_front();
    lock.unlock();
    switch (report.kind) {
      case ReadEvent::Kind::kData:
        holding_ = true;
        return ReadEvent{ReadEvent::Kind::kData,
                         state_->ring.data() + report.block * state_->options.block_size,
                         report.size,
                         {}};
      case ReadEvent::Kind::kEnd:
      case ReadEvent::Kind::kFailed:
      case ReadEvent::Kind::kCannotOpen:
        return Finish(report.kind, report.error);
      case ReadEvent::Kind::kPending:
        break;
    }
    return Finish(ReadEvent::Kind::kFailed, Errno(EPROTO));
  }

  void Recycle() override {
    if (!holding_) return;
    holding_ = false;
    {
      const std::lock_guard lock(state_->mutex);
      ++state_->free_blocks;
    }
    state_->changed.notify_all();
  }

 private:
  static ReadAheadOptions Sane(ReadAheadOptions options) {
    options.block_size = std::max<std::size_t>(options.block_size, 1);
    options.blocks = std::max<std::size_t>(options.blocks, 1);
    return options;
  }

  ReadEvent Finish(ReadEvent::Kind kind, std::error_code error) {
    finished_ = true;
    final_ = ReadEvent{kind, nullptr, 0, error};
    return final_;
  }

  std::shared_ptr<SharedState> state_;
  UniqueHandle thread_;
  bool holding_ = false;
  bool finished_ = false;
  ReadEvent final_;
};

}  // namespace

std::unique_ptr<BlockStream> ReadAhead(const std::string& path, const ReadAheadOptions& options) {
  return std::make_unique<ThreadReadAhead>(path, options);
}

}  // namespace platform
