// Reading a file ahead of its consumer: the bytes in order, in whole blocks, whatever each read
// returns; the end; a read that fails; files that are no regular file; and a read that never
// returns, which the consumer leaves behind.

#include "platform/ReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BlockDrain.h"
#include "Descriptors.h"
#include "TempDir.h"
#include "TestData.h"

namespace {

using platform::BlockStream;
using platform::ReadAhead;
using platform::ReadAheadOptions;
using platform::ReadEvent;
using Kind = ReadEvent::Kind;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBlock = 64 * 1024;

ReadAheadOptions SmallBlocks(long (*read)(int, void*, std::size_t) = nullptr) {
  ReadAheadOptions options;
  options.block_size = kBlock;
  options.blocks = 3;
  options.read = read;
  return options;
}

// Stand-ins for the system's read. They run in the reader process, which has a copy of these
// variables as they were when the stream started.
std::size_t g_read_cap = 0;  // at most this many bytes per read; 0: no limit
bool g_interrupt = false;    // every other read is interrupted by a signal (EINTR)
long g_fail_at = -1;         // a read at or beyond this offset fails with EIO

long ReadWithFaults(int fd, void* buffer, std::size_t size) {
  static bool interrupt_next = true;
  if (g_interrupt && (interrupt_next = !interrupt_next)) {
    errno = EINTR;
    return -1;
  }
  if (g_fail_at >= 0) {
    const long position = DescriptorPosition(fd);
    if (position >= g_fail_at) {
      errno = EIO;
      return -1;
    }
    size = std::min(size, static_cast<std::size_t>(g_fail_at - position));
  }
  if (g_read_cap != 0 && size > g_read_cap) size = g_read_cap;
  return ReadDescriptor(fd, buffer, size);
}

long ReadThatNeverReturns(int, void*, std::size_t) {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST(ReadAheadTest, TheWholeFileArrivesInOrderInFullBlocksWhateverEachReadReturns) {
  const TempDir dir;
  struct Case {
    std::size_t cap;
    bool interrupt;
  };
  const Case cases[] = {{0, false},    {0, true},     {1, false},        {7, true},
                        {4095, false}, {4096, false}, {kBlock + 1, true}};
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 5 * kBlock + 3}) {
    const std::string data = Pattern(size);
    const std::string path = dir.Write("file.bin", data);
    for (const Case& c : cases) {
      if (c.cap == 1 && size > 2 * kBlock) continue;  // a byte at a time: small files only
      SCOPED_TRACE(testing::Message() << size << " bytes, reads of at most " << c.cap
                                      << (c.interrupt ? ", interrupted" : ""));
      g_read_cap = c.cap;
      g_interrupt = c.interrupt;
      g_fail_at = -1;
      const auto stream = ReadAhead(path, SmallBlocks(ReadWithFaults));
      const Drained drained = Drain(*stream);
      EXPECT_EQ(drained.last.kind, Kind::kEnd);
      EXPECT_TRUE(drained.bytes == data) << "bytes differ";
      // Every block is full but the last, and none is empty.
      for (std::size_t i = 0; i < drained.sizes.size(); ++i) {
        if (i + 1 < drained.sizes.size()) {
          EXPECT_EQ(drained.sizes[i], kBlock) << "block " << i;
        }
        EXPECT_GT(drained.sizes[i], 0u);
      }
      // After the end, the end again.
      EXPECT_EQ(stream->Next(std::chrono::milliseconds(0)).kind, Kind::kEnd);
    }
  }
  g_read_cap = 0;
  g_interrupt = false;
}

TEST(ReadAheadTest, AFailedReadEndsTheStreamWithTheSystemsReason) {
  const TempDir dir;
  const std::string data = Pattern(6 * kBlock);
  const std::string path = dir.Write("file.bin", data);
  // Every byte read before the failed read is delivered, also the part of its block.
  for (const long fail_at :
       {0L, 1000L, static_cast<long>(kBlock), static_cast<long>(2 * kBlock + 5)}) {
    SCOPED_TRACE(fail_at);
    g_fail_at = fail_at;
    const auto stream = ReadAhead(path, SmallBlocks(ReadWithFaults));
    const Drained drained = Drain(*stream);
    EXPECT_EQ(drained.last.kind, Kind::kFailed);
    EXPECT_EQ(drained.last.error, std::errc::io_error);
    EXPECT_EQ(drained.bytes, data.substr(0, static_cast<std::size_t>(fail_at)));
    EXPECT_EQ(stream->Next(std::chrono::milliseconds(0)).kind, Kind::kFailed);
  }
  g_fail_at = -1;
}

TEST(ReadAheadTest, OnlyARegularFileIsOpened) {
  const TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  for (const std::string& path : {dir.File("missing"), dir.File("folder"), std::string()}) {
    SCOPED_TRACE(path);
    const auto stream = ReadAhead(path);
    const ReadEvent event = stream->Next(std::chrono::seconds(10));
    EXPECT_EQ(event.kind, Kind::kCannotOpen);
    EXPECT_TRUE(event.error);
  }
  EXPECT_EQ(ReadAhead(dir.File("missing"))->Next(std::chrono::seconds(10)).error,
            std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReadAhead(dir.File("folder"))->Next(std::chrono::seconds(10)).error,
            std::errc::is_a_directory);
}

TEST(ReadAheadTest, TheReaderStaysAtMostTheRingAhead) {
  // The consumer holds on to the first block: the reader fills the other blocks of the ring and
  // then waits, however long the file is.
  const TempDir dir;
  const std::string path = dir.Write("file.bin", Pattern(20 * kBlock));
  const auto stream = ReadAhead(path, SmallBlocks());
  int delivered = 0;
  for (;;) {
    const ReadEvent event = stream->Next(std::chrono::milliseconds(300));
    if (event.kind != Kind::kData) {
      EXPECT_EQ(event.kind, Kind::kPending);
      break;
    }
    ++delivered;
  }
  EXPECT_EQ(delivered, 3) << "the ring holds three blocks";
  stream->Recycle();
  EXPECT_EQ(stream->Next(std::chrono::seconds(10)).kind, Kind::kData) << "one block handed back";
}

TEST(ReadAheadTest, ALeftStreamDoesNotWaitForAReadThatNeverReturns) {
  const TempDir dir;
  const std::string path = dir.Write("file.bin", Pattern(kBlock));
  auto stream = ReadAhead(path, SmallBlocks(ReadThatNeverReturns));
  EXPECT_EQ(stream->Next(std::chrono::milliseconds(100)).kind, Kind::kPending);
  const auto start = Clock::now();
  stream.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
