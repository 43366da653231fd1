// The program's own process: a thread that gives way lowers its own priority and no other's (on
// Linux the nice value belongs to each thread; lowering the process's would slow the window too).

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/Process.h"

namespace {

int NiceOf(long thread) {
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

TEST(ProcessPosix, AThreadThatGivesWayLowersItsOwnPriorityAlone) {
  const long main_thread = ::syscall(SYS_gettid);
  const int main_before = NiceOf(main_thread);
  if (main_before >= 19) GTEST_SKIP() << "the tests run at the lowest priority already";
  int worker_before = 0;
  int worker_after = 0;
  std::thread worker([&] {
    const long self = ::syscall(SYS_gettid);
    worker_before = NiceOf(self);
    platform::LowerThisThreadPriority();
    worker_after = NiceOf(self);
  });
  worker.join();
  EXPECT_GT(worker_after, worker_before);
  EXPECT_EQ(NiceOf(main_thread), main_before);
}

}  // namespace
