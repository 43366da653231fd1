// Reading ahead on POSIX systems: FIFOs and devices are never opened, a reader left in a read
// keeps none of the program's descriptors (it reads in a process of its own), and reads that fail
// or hang on a FUSE file system.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "BlockDrain.h"
#include "FaultFs.h"
#include "TempDir.h"
#include "TestData.h"
#include "platform/ReadAhead.h"

namespace {

using platform::BlockStream;
using platform::ReadAhead;
using platform::ReadAheadOptions;
using platform::ReadEvent;
using Kind = ReadEvent::Kind;
using Clock = std::chrono::steady_clock;

TEST(ReadAheadTest, FifosAndDevicesAreNeverOpened) {
  const TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // A FIFO without a writer would block an ordinary open for ever.
  for (const std::string& path : {dir.File("fifo"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const auto stream = ReadAhead(path);
    const ReadEvent event = stream->Next(std::chrono::seconds(10));
    EXPECT_EQ(event.kind, Kind::kCannotOpen);
    EXPECT_TRUE(event.error);
  }
}

long ReadThatNeverReturns(int, void*, std::size_t) {
  for (;;) ::pause();
}

TEST(ReadAheadTest, AReaderLeftInAReadHoldsNoDescriptorOfTheProgram) {
  // The reads run in a process of their own: the file it holds open is not the program's.
  const TempDir dir;
  const std::string path = dir.Write("file.bin", Pattern(64 * 1024));
  const std::size_t open_before = OpenDescriptorCount();
  ReadAheadOptions options;
  options.read = ReadThatNeverReturns;
  auto stream = ReadAhead(path, options);
  EXPECT_EQ(stream->Next(std::chrono::milliseconds(100)).kind, Kind::kPending);
  stream.reset();
  EXPECT_EQ(OpenDescriptorCount(), open_before);
}

TEST(ReadAheadTest, OnAFailingMediumTheGoodBlocksArriveThenTheFailure) {
  const FaultFs faults;
  SKIP_UNLESS_MOUNTED(faults);
  const auto stream = ReadAhead(faults.File("fail-at-3m.bin"));
  const Drained drained = Drain(*stream);
  EXPECT_EQ(drained.bytes.size(), std::size_t{3} << 20);
  EXPECT_EQ(drained.last.kind, Kind::kFailed);
  EXPECT_EQ(drained.last.error, std::errc::io_error);

  const ReadEvent refused = ReadAhead(faults.File("no-open.bin"))->Next(std::chrono::seconds(10));
  EXPECT_EQ(refused.kind, Kind::kCannotOpen);
  EXPECT_EQ(refused.error, std::errc::permission_denied);
}

TEST(ReadAheadTest, AStreamStuckInAHangingReadIsLeftAtOnce) {
  // The read at 4 MiB waits in the kernel for a file system that does not answer, where no
  // signal reaches it; the consumer still gets every block before it and can leave at once.
  const FaultFs faults;
  SKIP_UNLESS_MOUNTED(faults);
  const std::size_t open_before = OpenDescriptorCount();
  auto stream = ReadAhead(faults.File("hang-at-4m.bin"));
  std::size_t bytes = 0;
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    const ReadEvent event = stream->Next(std::chrono::milliseconds(100));
    if (event.kind == Kind::kData) {
      bytes += event.size;
      stream->Recycle();
      continue;
    }
    ASSERT_EQ(event.kind, Kind::kPending);
    if (faults.WaitForHang(std::chrono::milliseconds(0))) break;
    ASSERT_LT(Clock::now(), give_up) << "the read never hung";
  }
  EXPECT_EQ(bytes, std::size_t{4} << 20);
  EXPECT_EQ(stream->Next(std::chrono::milliseconds(100)).kind, Kind::kPending);
  const auto start = Clock::now();
  stream.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(OpenDescriptorCount(), open_before);
}

}  // namespace
