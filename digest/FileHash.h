#pragma once
// The MD5 digest of one file, with a progress step after every 512 KiB at which the caller can
// show progress, let the window breathe and ask to stop. The file is read ahead in large blocks
// away from the caller's thread, so that the reads overlap the hashing and a read that hangs never
// holds the caller: while it waits for data, the caller is asked regularly whether to go on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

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
  kComplete,    // read to the end of the input; `digest` holds its MD5
  kCannotOpen,  // no regular file to read at that path, or it could not be opened
  kStopped,     // a step asked to stop
  kReadFailed,  // a read failed part way; `error` says why. There is no digest.
};

struct FileHashResult {
  HashEnd end = HashEnd::kCannotOpen;
  Md5Digest digest{};
  std::int64_t bytes_read = 0;
  std::error_code error;  // the system's reason, for kReadFailed and kCannotOpen
};

// Hashes the file at `path` (bytes, exactly as given). Only a regular file is read: a folder, a
// FIFO or a device counts as a file that cannot be opened. A failed read ends the hashing without
// a digest. The file is closed on every way out; memory use does not depend on its size.
FileHashResult HashFile(const std::string& path, const HashSteps& steps);
FileHashResult HashFile(const std::string& path, const HashSteps& steps,
                        const platform::ReadAheadOptions& options);

// Hashes what `stream` delivers, with the same steps and ends as HashFile.
FileHashResult HashStream(platform::BlockStream& stream, const HashSteps& steps);

// The progress bar's position for `bytes_read` of a file of `file_size` bytes: the read bytes
// divided by one hundredth of the size, both divisions cutting toward zero, taken as the low 32
// bits of the quotient. None when one hundredth of the size is 0 (a size below 100 bytes).
std::optional<std::int32_t> ProgressPosition(std::int64_t bytes_read, std::int64_t file_size);

}  // namespace digest
