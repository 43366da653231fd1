#pragma once
// The MD5 digest of one file, read in pieces of 4096 bytes, with a progress step every 128
// pieces at which the caller can show progress, let the window breathe and ask to stop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "digest/Md5.h"

namespace digest {

// Bytes asked for by each read; a multiple of MD5's 64-byte block.
inline constexpr std::size_t kReadSize = 4096;
// Reads that yield bytes between two progress steps (512 KiB of a regular file).
inline constexpr int kReadsPerStep = 128;

// Called at each progress step with the bytes read so far; returns false to stop the hashing.
using ProgressStep = std::function<bool(std::int64_t bytes_read)>;

enum class HashEnd {
  kComplete,    // read to the end of the input; `digest` holds its MD5
  kCannotOpen,  // no regular file to read at that path, or it could not be opened
  kStopped,     // a progress step asked to stop
};

struct FileHashResult {
  HashEnd end = HashEnd::kCannotOpen;
  Md5Digest digest{};
  std::int64_t bytes_read = 0;
};

// Hashes the file at `path` (bytes, exactly as given). Only a regular file is read: a folder, a
// FIFO or a device counts as a file that cannot be opened. A read error ends the input as the end
// of the file does. The file is closed on every way out; memory use does not depend on its size.
FileHashResult HashFile(const std::string& path, const ProgressStep& on_step);

// The progress bar's position for `bytes_read` of a file of `file_size` bytes: the read bytes
// divided by one hundredth of the size, both divisions cutting toward zero, taken as the low 32
// bits of the quotient. None when one hundredth of the size is 0 (a size below 100 bytes).
std::optional<std::int32_t> ProgressPosition(std::int64_t bytes_read, std::int64_t file_size);

}  // namespace digest
