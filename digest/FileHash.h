#pragma once
// The MD5 digest of one file, with a progress step after every 512 KiB at which the caller can
// show progress, let the window breathe and ask to stop. The file is read ahead in large blocks
// away from the caller's thread, so that the reads overlap the hashing and a read that hangs never
// holds the caller: while it waits for data, the caller is asked regularly whether to go on.
//
// When the expected digest is a SHA one, the same reading also gives that hash: it runs on a
// thread of its own beside MD5, on the very blocks that MD5 takes, so it costs another core
// rather than another pass over the file. A SHA hash can also be computed alone, when a digest
// of that kind is asked for after the file was hashed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "digest/HashKind.h"
#include "digest/Md5.h"

namespace platform {
class BlockStream;
struct ReadAheadOptions;
}  // namespace platform

namespace digest {

// The unit in which progress is counted: the file is taken as a run of pieces of this many bytes
// (the last one may be shorter), and a progress step follows every kReadsPerStep-th piece.
inline constexpr std::size_t kReadSize = 4096;
inline constexpr int kReadsPerStep = 128;
// Bytes between two progress steps: 512 KiB.
inline constexpr std::int64_t kStepBytes = std::int64_t{kReadSize} * kReadsPerStep;
// Longest wait for data before the caller is asked again whether to go on.
inline constexpr std::chrono::milliseconds kWaitSlice{50};

// Called at each progress step with the bytes hashed so far; returns false to stop the hashing.
using ProgressStep = std::function<bool(std::int64_t bytes_read)>;
// Called while the hashing waits for data, at least every kWaitSlice; returns false to stop.
using WaitStep = std::function<bool()>;

struct HashSteps {
  ProgressStep on_step;
  WaitStep on_wait;  // may be empty: then the hashing waits for data as long as it takes
};

enum class HashEnd {
  kComplete,    // read to the end of the input; the digests asked for are there
  kCannotOpen,  // no regular file to read at that path, or it could not be opened
  kStopped,     // a step asked to stop
  kReadFailed,  // a read failed part way; `error` says why. There is no digest.
};

struct FileHashResult {
  HashEnd end = HashEnd::kCannotOpen;
  // The MD5, when the reading computed it (always, except for a SHA hash computed alone) and
  // ended complete; zero bytes otherwise.
  Md5Digest digest{};
  // The digest of the further hash asked for (beside MD5, or alone), in lower-case hexadecimal,
  // when the reading ended complete; empty otherwise, and when none was asked for.
  std::string extra_digest;
  std::int64_t bytes_read = 0;
  // The system's reason, for kReadFailed and kCannotOpen. When the cryptographic library could
  // not compute the hash asked for, the end is kReadFailed with std::errc::function_not_supported.
  std::error_code error;
};

// Hashes the file at `path` (bytes, exactly as given) with MD5 and, when `extra` names a SHA
// kind, with that hash too, in one reading. Only a regular file is read: a folder, a FIFO or a
// device counts as a file that cannot be opened. A failed read ends the hashing without a
// digest. The file is closed on every way out; memory use does not depend on its size.
//
// Without `extra` (or with kMd5) nothing but MD5 runs, on the caller's thread, and no thread is
// started. With a SHA kind, a worker thread hashes each block while MD5 does; the steps are
// taken on the caller's thread as the MD5 side reaches them, and a block goes back to the reader
// only when both sides are done with it. When a step (or the wait for data) says stop, the
// worker leaves the rest of its block: the caller waits for it no longer than it takes to finish
// the piece of at most 64 KiB that it is on. A failed read and the end of the input find it idle.
FileHashResult HashFile(const std::string& path, const HashSteps& steps,
                        std::optional<HashKind> extra = std::nullopt);
FileHashResult HashFile(const std::string& path, const HashSteps& steps,
                        const platform::ReadAheadOptions& options,
                        std::optional<HashKind> extra = std::nullopt);

// Hashes what `stream` delivers, with the same steps and ends as HashFile.
FileHashResult HashStream(platform::BlockStream& stream, const HashSteps& steps,
                          std::optional<HashKind> extra = std::nullopt);

// The MD5 of the first `bytes` bytes of a file, hashed elsewhere (a head start, HeadStart.h).
struct Md5Resume {
  MD5_CTX context;
  std::int64_t bytes = 0;
};

// Hashes with MD5 what `rest` delivers as the bytes that follow those of `from`, with the same
// steps and ends as HashStream: the steps fall where a hashing from the start would take them, and
// `bytes_read` counts from the start of the file.
FileHashResult ResumeMd5(platform::BlockStream& rest, const Md5Resume& from,
                         const HashSteps& steps);

// Hashes the file at `path` with `kind` alone, no MD5 beside it, on the caller's thread, with
// the same steps and ends as HashFile. The digest is in `extra_digest` (for kMd5 in `digest`
// too).
FileHashResult HashFileAlone(const std::string& path, HashKind kind, const HashSteps& steps);
FileHashResult HashFileAlone(const std::string& path, HashKind kind, const HashSteps& steps,
                             const platform::ReadAheadOptions& options);
FileHashResult HashStreamAlone(platform::BlockStream& stream, HashKind kind,
                               const HashSteps& steps);

// The progress bar's position for `bytes_read` of a file of `file_size` bytes: the read bytes
// divided by one hundredth of the size, both divisions cutting toward zero, taken as the low 32
// bits of the quotient. None when one hundredth of the size is 0 (a size below 100 bytes).
std::optional<std::int32_t> ProgressPosition(std::int64_t bytes_read, std::int64_t file_size);

}  // namespace digest
