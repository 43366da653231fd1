#include "digest/FileHash.h"

#include <array>
#include <cstdio>
#include <memory>

#include "platform/FileSystem.h"

namespace digest {
namespace {

// The stdio buffer beneath the 4096-byte reads: one system call fetches this much, so the reads
// are served from memory. glibc ignores a size given to setvbuf without a buffer, hence our own.
constexpr std::size_t kStreamBufferSize = 256 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

FileHashResult HashFile(const std::string& path, const ProgressStep& on_step) {
  FileHashResult result;
  // On POSIX fopen succeeds on a folder and blocks on a FIFO; only a regular file is hashed.
  if (!platform::FileExists(path)) return result;

  // Declared before the file so that the file is closed before its buffer goes away.
  const auto stream_buffer = std::make_unique<char[]>(kStreamBufferSize);
  const FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return result;
  std::setvbuf(file.get(), stream_buffer.get(), _IOFBF, kStreamBufferSize);

  MD5_CTX context;
  MD5Init(context);
  std::array<unsigned char, kReadSize> piece;
  int reads = 0;
  for (;;) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
    if (got == 0) break;  // end of the file, or a read error: the input has ended either way
    result.bytes_read += static_cast<std::int64_t>(got);
    MD5Update(context, piece.data(), static_cast<std::uint32_t>(got));
    if (++reads == kReadsPerStep) {
      reads = 0;
      if (!on_step(result.bytes_read)) {
        result.end = HashEnd::kStopped;
        return result;
      }
    }
  }
  MD5Final(result.digest, context);
  result.end = HashEnd::kComplete;
  return result;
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
