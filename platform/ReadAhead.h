#pragma once
// Reading a file ahead of its consumer, away from the consumer's thread. The reads of a failing or
// hanging medium (a pulled stick, a share that stops answering) must never hold up the window: the
// consumer waits for data only as long as it chooses, and can walk away from a read that does not
// return.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <system_error>

namespace platform {

// What the consumer learns when it asks for the next part of the file.
struct ReadEvent {
  enum class Kind {
    kData,        // `data` and `size` hold the next bytes of the file, in order
    kEnd,         // the file has been read to its end; every byte has been handed over
    kFailed,      // a read failed part way; `error` says why
    kCannotOpen,  // the file could not be opened as a regular file; `error` says why
    kPending,     // nothing arrived within the time the consumer was willing to wait
  };
  Kind kind = Kind::kPending;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::error_code error;
};

// A file's bytes in order, in blocks that arrive while the consumer works on earlier ones.
class BlockStream {
 public:
  virtual ~BlockStream() = default;

  // Waits at most `patience` for the next event. After kData the block stays valid until
  // Recycle(); after kEnd, kFailed or kCannotOpen nothing more arrives.
  virtual ReadEvent Next(std::chrono::milliseconds patience) = 0;

  // Hands the block of the last kData event back, so that the reader can fill it again.
  virtual void Recycle() = 0;
};

// How a read-ahead reads. The defaults are what the program uses; tests change them.
struct ReadAheadOptions {
  // Bytes in each block and blocks in the ring: the reader is at most this far ahead. Two blocks
  // of 2 MiB keep the reader a block ahead of the hashing, from the page cache or a disk, with
  // half the hand-overs of four blocks of 1 MiB.
  std::size_t block_size = std::size_t{2} << 20;
  std::size_t blocks = 2;
  // The system's read, or a stand-in with the same contract (bytes read, 0 at the end, or -1 with
  // errno set). Its descriptor is the file's: on POSIX the system's, on Windows the C library's
  // descriptor of the file's handle (so _read and _lseeki64 work on it). It runs where the reads
  // run (a process of its own on POSIX, a thread on Windows), so it may use only what is safe
  // there: plain system calls and its own variables.
  long (*read)(int descriptor, void* buffer, std::size_t size) = nullptr;
};

// Starts reading the file at `path` (bytes, exactly as given) from its start. Only a regular file
// is read. Destroying the stream stops the reading without waiting for a read that is under way:
// a read that never returns is left behind, and does not keep the program from ending. (On
// Windows a read under way is cancelled first, and a reader that ends at once is waited for.)
std::unique_ptr<BlockStream> ReadAhead(const std::string& path,
                                       const ReadAheadOptions& options = {});

}  // namespace platform
