// Work on a thread of its own that the caller can walk away from: the result comes back, an
// exception comes back, and work that the caller left keeps what it uses and is counted until it
// ends.

#include "platform/Detached.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

// Waits until no detached work is under way; false if some still is after `limit`.
bool AllWorkEnded(milliseconds limit = milliseconds(5000)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (platform::DetachedWorkUnderWay() > 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

TEST(DetachedTest, TheResultComesBackOnceTheWorkHasEnded) {
  ASSERT_TRUE(AllWorkEnded());
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  platform::Detached<std::string> work([gate] {
    gate.wait();
    return std::string("done on its own thread");
  });
  EXPECT_FALSE(work.Wait(milliseconds(20))) << "the work has not ended yet";
  EXPECT_EQ(platform::DetachedWorkUnderWay(), 1);
  go.set_value();
  ASSERT_TRUE(work.Wait(milliseconds(5000)));
  EXPECT_EQ(work.Take(), "done on its own thread");
  EXPECT_TRUE(AllWorkEnded());
}

TEST(DetachedTest, TheWorkRunsOnAnotherThread) {
  platform::Detached<std::thread::id> work([] { return std::this_thread::get_id(); });
  ASSERT_TRUE(work.Wait(milliseconds(5000)));
  EXPECT_NE(work.Take(), std::this_thread::get_id());
}

TEST(DetachedTest, AnExceptionOfTheWorkIsThrownToTheCaller) {
  platform::Detached<int> work([]() -> int { throw std::runtime_error("medium gone"); });
  ASSERT_TRUE(work.Wait(milliseconds(5000)));
  try {
    work.Take();
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "medium gone");
  }
}

TEST(DetachedTest, WorkThatTheCallerWalksAwayFromKeepsWhatItUsesAndIsCountedUntilItEnds) {
  ASSERT_TRUE(AllWorkEnded());
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  auto finished = std::make_shared<std::promise<std::string>>();
  std::future<std::string> seen = finished->get_future();
  const auto start = std::chrono::steady_clock::now();
  {
    // The work holds a text of its own; the caller's copy goes with the caller.
    std::string name(4096, 'x');
    platform::Detached<std::size_t> work([gate, name, finished] {
      gate.wait();
      finished->set_value(name);
      return name.size();
    });
    EXPECT_FALSE(work.Wait(milliseconds(10)));
  }  // walked away
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000))
      << "walking away waited for the work";
  EXPECT_EQ(platform::DetachedWorkUnderWay(), 1) << "the work left behind still counts";
  go.set_value();
  ASSERT_EQ(seen.wait_for(milliseconds(5000)), std::future_status::ready);
  EXPECT_EQ(seen.get(), std::string(4096, 'x'));
  EXPECT_TRUE(AllWorkEnded()) << "the work left behind did not end";
}

TEST(DetachedTest, ManyPiecesOfWorkAtOnceEachGiveTheirOwnResult) {
  std::vector<std::unique_ptr<platform::Detached<int>>> works;
  for (int i = 0; i < 32; ++i)
    works.push_back(std::make_unique<platform::Detached<int>>([i] { return i * i; }));
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(works[static_cast<std::size_t>(i)]->Wait(milliseconds(5000)));
    EXPECT_EQ(works[static_cast<std::size_t>(i)]->Take(), i * i);
  }
  works.clear();
  EXPECT_TRUE(AllWorkEnded());
}

// Threads that come and go at once: each piece is begun while the thread of the one before is
// still ending. Every piece must run (a thread library that reuses what a thread ending leaves
// behind can hand a new thread an emptied start, which then ends without running its work).
TEST(DetachedTest, EveryPieceRunsWhileTheThreadsOfThoseBeforeAreEnding) {
  constexpr int kPieces = 3000;
  for (int i = 0; i < kPieces; ++i) {
    platform::Detached<int> work([i] { return i; });
    ASSERT_TRUE(work.Wait(milliseconds(10000))) << "piece " << i << " never ran";
    ASSERT_EQ(work.Take(), i);
  }
  EXPECT_TRUE(AllWorkEnded());
}

}  // namespace
