// Reading ahead on Windows, where the reads run on a thread: a read that hangs is cancelled when
// the stream goes, and a reader that is left behind keeps what it works on until it is done.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "TestData.h"
#include "platform/ReadAhead.h"

namespace {

using platform::ReadAhead;
using platform::ReadAheadOptions;
using platform::ReadEvent;
using Clock = std::chrono::steady_clock;
using Kind = ReadEvent::Kind;

// The client end of a named pipe whose server never writes: a read from it waits until it is
// cancelled or the server goes. A stand-in read of the stream reads from it instead of the file,
// so that the reader thread sits in a real ReadFile of the system that never returns by itself.
HANDLE g_silent_pipe = INVALID_HANDLE_VALUE;
std::atomic<bool> g_read_began{false};
std::atomic<bool> g_read_returned{false};
std::atomic<DWORD> g_read_error{0};

long ReadFromTheSilentPipe(int, void* buffer, std::size_t size) {
  g_read_began = true;
  DWORD got = 0;
  const BOOL read = ReadFile(g_silent_pipe, buffer, static_cast<DWORD>(size), &got, nullptr);
  g_read_error = read ? 0 : GetLastError();
  g_read_returned = true;
  errno = EIO;
  return read ? static_cast<long>(got) : -1;
}

bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit) {
  const auto give_up = Clock::now() + limit;
  while (!flag && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

TEST(Win32ReadAheadTest, AHangingReadIsCancelledWhenTheStreamGoes) {
  const TempDir dir;
  const std::string path = dir.Write("file.bin", Pattern(4096));
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\sumvera-hang-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  g_silent_pipe = CreateFileW(pipe_name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(g_silent_pipe, INVALID_HANDLE_VALUE);
  g_read_began = false;
  g_read_returned = false;
  const std::size_t open_before = OpenDescriptorCount();

  ReadAheadOptions options;
  options.read = ReadFromTheSilentPipe;
  auto stream = ReadAhead(path, options);
  ASSERT_TRUE(WaitFor(g_read_began, std::chrono::seconds(10)));
  // Well inside the read by now, and it does not return by itself.
  EXPECT_EQ(stream->Next(std::chrono::milliseconds(200)).kind, Kind::kPending);
  EXPECT_FALSE(g_read_returned);

  const auto start = Clock::now();
  stream.reset();
  const auto gone = Clock::now() - start;
  const bool ended = WaitFor(g_read_returned, std::chrono::seconds(2));
  std::printf("stream gone in %.1f ms; the hanging read %s (error %lu)\n",
              std::chrono::duration<double, std::milli>(gone).count(),
              ended ? "was cancelled" : "is still waiting", g_read_error.load());
  EXPECT_LT(gone, std::chrono::milliseconds(500));
  ASSERT_TRUE(ended) << "CancelSynchronousIo did not end the read";
  EXPECT_EQ(g_read_error, DWORD{ERROR_OPERATION_ABORTED});
  // The reader ended: its thread and the file are closed once it is done.
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (OpenDescriptorCount() > open_before && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(OpenDescriptorCount(), open_before);

  CloseHandle(g_silent_pipe);
  CloseHandle(server);
}

// A read that takes its time and then fills the block: it returns after the stream has gone.
std::atomic<bool> g_slow_returned{false};

long ReadSlowlyIgnoringCancels(int, void* buffer, std::size_t size) {
  Sleep(300);  // no I/O, so nothing to cancel
  std::memset(buffer, 0x5A, size);
  g_slow_returned = true;
  return static_cast<long>(size);
}

TEST(Win32ReadAheadTest, AReaderLeftBehindWritesOnlyIntoWhatItStillOwns) {
  // The consumer leaves before the read returns; the read then fills its block. Had the ring gone
  // with the stream, that write would land in freed memory: the reader shares the ring, finishes
  // its read into it, and ends with its file closed.
  const TempDir dir;
  const std::string path = dir.Write("file.bin", Pattern(4096));
  g_slow_returned = false;
  const std::size_t open_before = OpenDescriptorCount();
  ReadAheadOptions options;
  options.read = ReadSlowlyIgnoringCancels;
  options.block_size = 1 << 20;
  auto stream = ReadAhead(path, options);
  EXPECT_EQ(stream->Next(std::chrono::milliseconds(50)).kind, Kind::kPending);
  const auto start = Clock::now();
  stream.reset();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300)) << "not waited for";
  EXPECT_FALSE(g_slow_returned);
  ASSERT_TRUE(WaitFor(g_slow_returned, std::chrono::seconds(5)));
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (OpenDescriptorCount() > open_before && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(OpenDescriptorCount(), open_before) << "the reader closed its file and ended";
}

TEST(Win32ReadAheadTest, TheWholeFileArrivesThroughTheSystemsRead) {
  // The default read: ReadFile in whole blocks of the default size, the last one short.
  const std::size_t block = platform::ReadAheadOptions{}.block_size;
  const TempDir dir;
  const std::string data = Pattern(3 * block + 12345);
  const std::string path = dir.Write("file.bin", data);
  const auto stream = ReadAhead(path);
  std::string arrived;
  std::vector<std::size_t> sizes;
  for (;;) {
    const ReadEvent event = stream->Next(std::chrono::seconds(10));
    if (event.kind != Kind::kData) {
      EXPECT_EQ(event.kind, Kind::kEnd);
      break;
    }
    arrived.append(reinterpret_cast<const char*>(event.data), event.size);
    sizes.push_back(event.size);
    stream->Recycle();
  }
  EXPECT_TRUE(arrived == data);
  EXPECT_EQ(sizes, (std::vector<std::size_t>{block, block, block, 12345}));
}

}  // namespace
