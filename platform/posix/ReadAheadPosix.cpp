// The read-ahead on POSIX systems: the reads run in a process of their own, which fills a ring of
// blocks in memory shared with the consumer and tells it over a socket which block is ready.
//
// Why a process and not a thread: a read from a file system that stops answering can wait in the
// kernel in a way that no signal interrupts (a FUSE request already taken by its server waits for
// the answer, whatever happens). A thread stuck there keeps the whole program alive after its
// window has closed. A process of its own is simply left behind: the program ends, and the reader
// goes as soon as its read returns, since its socket then tells it that nobody is listening.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <thread>

#include "platform/ReadAhead.h"
#include "platform/posix/Descriptor.h"

namespace platform {
namespace {

using posix::UniqueDescriptor;

std::error_code SystemError(int code) {
  return {code, std::generic_category()};
}

// What the reader says about one block, or about the end of its work.
struct Report {
  std::uint32_t kind;  // a ReadEvent::Kind
  std::uint32_t block;
  std::uint64_t size;
  std::int32_t error;  // errno for kFailed and kCannotOpen
};

long SystemRead(int descriptor, void* buffer, std::size_t size) {
  return ::read(descriptor, buffer, size);
}

// The blocks, mapped so that the reader process writes into the very pages the consumer reads.
class SharedRing {
 public:
  explicit SharedRing(std::size_t bytes) : bytes_(bytes) {
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) memory_ = static_cast<unsigned char*>(memory);
  }
  ~SharedRing() {
    if (memory_ != nullptr) ::munmap(memory_, bytes_);
  }
  SharedRing(const SharedRing&) = delete;
  SharedRing& operator=(const SharedRing&) = delete;

  unsigned char* data() const { return memory_; }

 private:
  std::size_t bytes_;
  unsigned char* memory_ = nullptr;
};

// ---- The reader process ------------------------------------------------------------------------
// It is a copy of a program with several threads, made by fork(): only the thread that forked
// exists in it, and any lock that another thread held stays locked for ever. So from here on only
// plain system calls: no allocation, no stdio, no locks.

bool SendReport(int socket, ReadEvent::Kind kind, std::size_t block, std::size_t size, int error) {
  const Report report{static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(block),
                      static_cast<std::uint64_t>(size), static_cast<std::int32_t>(error)};
  for (;;) {
    if (::send(socket, &report, sizeof report, MSG_NOSIGNAL) == sizeof report) return true;
    if (errno != EINTR) return false;  // the consumer has gone
  }
}

// Waits until the consumer hands a block back; false when it has gone.
bool AwaitRecycledBlock(int socket) {
  for (;;) {
    char token = 0;
    const ssize_t got = ::recv(socket, &token, sizeof token, 0);
    if (got > 0) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

// Ends the reader once the consumer has closed its end. Leaving at once would close the socket
// with blocks that the consumer handed back still unread in it, and a socket closed so makes the
// other end's next receive fail before it has taken the reports still queued for it.
[[noreturn]] void ExitWhenTheConsumerLeaves(int socket) {
  while (AwaitRecycledBlock(socket)) {
  }
  ::_exit(0);
}

// Every descriptor but the socket is closed: the reader must not keep the program's display
// connection, its pipes or its files open while it waits on a read that may never return.
void CloseAllBut(int keep) {
  if (keep > 0 && ::close_range(0, static_cast<unsigned>(keep - 1), 0) == 0 &&
      ::close_range(static_cast<unsigned>(keep + 1), UINT_MAX, 0) == 0)
    return;
  rlimit limit{};
  const int top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                      ? static_cast<int>(limit.rlim_cur)
                      : 65536;
  for (int fd = 0; fd < top; ++fd) {
    if (fd != keep) ::close(fd);
  }
}

// Opens the file for reading, as a regular file only (a FIFO would block here without O_NONBLOCK,
// and a device is no file to check). Returns the descriptor, or -1 with errno set.
int OpenRegularFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return -1;
  if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  // Reads of a regular file ignore O_NONBLOCK on most systems; clear it all the same.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return -1;
  return fd;
}

[[noreturn]] void RunReader(const char* path, int socket, unsigned char* ring,
                            const ReadAheadOptions& options) {
  CloseAllBut(socket);
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    SendReport(socket, ReadEvent::Kind::kCannotOpen, 0, 0, errno);
    ExitWhenTheConsumerLeaves(socket);
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  std::size_t free_blocks = options.blocks;
  for (std::size_t block = 0;; block = (block + 1) % options.blocks) {
    if (free_blocks == 0) {
      if (!AwaitRecycledBlock(socket)) ::_exit(0);
      ++free_blocks;
    }
    // Fill the block whole unless the file ends: short reads (a pipe-like file system, a signal)
    // are read on from where they stopped.
    unsigned char* const data = ring + block * options.block_size;
    std::size_t filled = 0;
    bool at_end = false;
    while (filled < options.block_size) {
      const long got = options.read(fd, data + filled, options.block_size - filled);
      if (got > 0) {
        filled += static_cast<std::size_t>(got);
      } else if (got == 0) {
        at_end = true;
        break;
      } else if (errno != EINTR) {
        // What was read before the failure is handed over first: the hashing gets as far as
        // the medium let it, whatever the size of the blocks.
        const int error = errno;
        if (filled > 0 && !SendReport(socket, ReadEvent::Kind::kData, block, filled, 0)) ::_exit(0);
        SendReport(socket, ReadEvent::Kind::kFailed, 0, 0, error);
        ExitWhenTheConsumerLeaves(socket);
      }
    }
    if (filled > 0) {
      if (!SendReport(socket, ReadEvent::Kind::kData, block, filled, 0)) ::_exit(0);
      --free_blocks;
    }
    if (at_end) {
      ::close(fd);  // before the end is told, so that the file is closed when the hashing ends
      SendReport(socket, ReadEvent::Kind::kEnd, 0, 0, 0);
      ExitWhenTheConsumerLeaves(socket);
    }
  }
}

// ---- The consumer's side -------------------------------------------------------------------

// Collects the reader process once it has ended, without waiting for it here: a reader stuck in a
// read is waited for by a thread of its own, which the end of the program simply takes along.
void Reap(pid_t child) {
  ::kill(child, SIGKILL);
  // A reader that is not stuck goes within microseconds of the signal.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done != 0 && !(done < 0 && errno == EINTR)) return;
    ::usleep(250);
  }
  std::thread([child] {
    int ignored = 0;
    while (::waitpid(child, &ignored, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

class ForkedReadAhead final : public BlockStream {
 public:
  ForkedReadAhead(const std::string& path, const ReadAheadOptions& options)
      : options_(Sane(options)), ring_(options_.block_size * options_.blocks) {
    if (ring_.data() == nullptr) {
      Finish(ReadEvent::Kind::kFailed, errno);
      return;
    }
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
      Finish(ReadEvent::Kind::kFailed, errno);
      return;
    }
    socket_.Reset(sockets[0]);
    UniqueDescriptor reader_end(sockets[1]);
    const pid_t child = ::fork();
    if (child == 0) RunReader(path.c_str(), reader_end.get(), ring_.data(), options_);
    if (child < 0) {
      Finish(ReadEvent::Kind::kFailed, errno);
      return;
    }
    child_ = child;
  }

  ~ForkedReadAhead() override {
    socket_.Reset();  // the reader learns that nobody listens any more
    if (child_ > 0) Reap(child_);
  }

  ForkedReadAhead(const ForkedReadAhead&) = delete;
  ForkedReadAhead& operator=(const ForkedReadAhead&) = delete;

  ReadEvent Next(std::chrono::milliseconds patience) override {
    if (finished_) return final_;
    Report report{};
    ssize_t got = ::recv(socket_.get(), &report, sizeof report, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!AwaitReport(patience)) return ReadEvent{};
      got = ::recv(socket_.get(), &report, sizeof report, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return ReadEvent{};
    }
    if (got < 0) return Finish(ReadEvent::Kind::kFailed, errno);
    // The reader ended without a word: killed from outside, or out of memory.
    if (got != sizeof report) return Finish(ReadEvent::Kind::kFailed, EIO);
    return Translate(report);
  }

  void Recycle() override {
    const char token = 1;
    ::send(socket_.get(), &token, sizeof token, MSG_NOSIGNAL | MSG_DONTWAIT);
  }

 private:
  static ReadAheadOptions Sane(ReadAheadOptions options) {
    options.block_size = std::max<std::size_t>(options.block_size, 1);
    options.blocks = std::max<std::size_t>(options.blocks, 1);
    if (options.read == nullptr) options.read = SystemRead;
    return options;
  }

  bool AwaitReport(std::chrono::milliseconds patience) {
    pollfd waiting{socket_.get(), POLLIN, 0};
    const auto milliseconds =
        std::clamp<std::chrono::milliseconds::rep>(patience.count(), 0, INT_MAX);
    return ::poll(&waiting, 1, static_cast<int>(milliseconds)) > 0;
  }

  ReadEvent Translate(const Report& report) {
    switch (static_cast<ReadEvent::Kind>(report.kind)) {
      case ReadEvent::Kind::kData:
        if (report.block >= options_.blocks || report.size == 0 ||
            report.size > options_.block_size)
          return Finish(ReadEvent::Kind::kFailed, EPROTO);
        return ReadEvent{ReadEvent::Kind::kData,
                         ring_.data() + report.block * options_.block_size,
                         static_cast<std::size_t>(report.size),
                         {}};
      case ReadEvent::Kind::kEnd:
        return Finish(ReadEvent::Kind::kEnd, 0);
      case ReadEvent::Kind::kFailed:
      case ReadEvent::Kind::kCannotOpen:
        return Finish(static_cast<ReadEvent::Kind>(report.kind), report.error);
      case ReadEvent::Kind::kPending:
        break;
    }
    return Finish(ReadEvent::Kind::kFailed, EPROTO);
  }

  ReadEvent Finish(ReadEvent::Kind kind, int error) {
    finished_ = true;
    final_ = ReadEvent{kind, nullptr, 0, error != 0 ? SystemError(error) : std::error_code{}};
    return final_;
  }

  ReadAheadOptions options_;
  SharedRing ring_;
  UniqueDescriptor socket_;
  pid_t child_ = -1;
  bool finished_ = false;
  ReadEvent final_;
};

}  // namespace

std::unique_ptr<BlockStream> ReadAhead(const std::string& path, const ReadAheadOptions& options) {
  return std::make_unique<ForkedReadAhead>(path, options);
}

}  // namespace platform
