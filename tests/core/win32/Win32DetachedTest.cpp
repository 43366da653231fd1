// Detached work on Windows: a piece of work that the caller walks away from while it waits in a
// synchronous read of the system is released from that read (CancelSynchronousIo) and ends.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/Detached.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(Win32DetachedTest, WorkLeftInAHangingReadIsReleasedFromItAndEnds) {
  // The client end of a named pipe whose server never writes: a read from it waits until it is
  // cancelled or the server goes.
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\sumvera-detached-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  const HANDLE silent = CreateFileW(pipe_name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(silent, INVALID_HANDLE_VALUE);
  ASSERT_EQ(platform::DetachedWorkUnderWay(), 0);

  auto began = std::make_shared<std::atomic<bool>>(false);
  auto error = std::make_shared<std::atomic<DWORD>>(0);
  {
    platform::Detached<bool> work([silent, began, error] {
      char byte = 0;
      DWORD got = 0;
      began->store(true);
      const BOOL read = ReadFile(silent, &byte, 1, &got, nullptr);
      error->store(read ? 0 : GetLastError());
      return read != FALSE;
    });
    const auto until = Clock::now() + milliseconds(5000);
    while (!began->load() && Clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
    ASSERT_TRUE(began->load());
    // Well inside the read by now, and it does not return by itself.
    EXPECT_FALSE(work.Wait(milliseconds(200)));
  }  // walked away

  const auto start = Clock::now();
  while (platform::DetachedWorkUnderWay() > 0 && Clock::now() - start < milliseconds(2000))
    std::this_thread::sleep_for(milliseconds(1));
  const bool ended = platform::DetachedWorkUnderWay() == 0;
  std::printf("work left behind %s after %.1f ms (error %lu)\n", ended ? "ended" : "still waits",
              std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
              error->load());
  EXPECT_TRUE(ended) << "CancelSynchronousIo did not end the read";
  EXPECT_EQ(error->load(), DWORD{ERROR_OPERATION_ABORTED});

  // Whatever happened above, the read ends now: its server goes.
  CloseHandle(server);
  const auto until = Clock::now() + milliseconds(2000);
  while (platform::DetachedWorkUnderWay() > 0 && Clock::now() < until)
    std::this_thread::sleep_for(milliseconds(1));
  CloseHandle(silent);
}

}  // namespace
