// A check fed behind the hashing: while it lags, the bytes held for it never pass their bound and
// the hashing's caller is told "pending" rather than held up; it gets the kept bytes and then
// every block in order, copied before the block goes back to its reader; one that wants no more
// lets the hashing end, and one caught in a call that does not return is walked away from.

#include "digest/FeedBehind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "OneBlockStream.h"
#include "TestData.h"
#include "digest/FileHash.h"

namespace {

using Clock = std::chrono::steady_clock;

// A check that records what it is fed and takes nothing while it is held.
struct HeldCheck {
  std::mutex mutex;
  std::condition_variable released_changed;
  bool released = false;
  std::string fed;
  std::size_t refuse_after = std::string::npos;  // bytes after which it wants no more

  bool Feed(const unsigned char* data, std::size_t size) {
    std::unique_lock<std::mutex> lock(mutex);
    released_changed.wait(lock, [this] { return released; });
    fed.append(reinterpret_cast<const char*>(data), size);
    return fed.size() < refuse_after;
  }

  void Release() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      released = true;
    }
    released_changed.notify_all();
  }

  digest::BlockSink Sink(const std::shared_ptr<HeldCheck>& self) {
    return [self](const unsigned char* data, std::size_t size) { return self->Feed(data, size); };
  }
};

digest::KeptBytes Kept(const std::string& bytes) {
  digest::KeptBytes kept;
  kept.blocks.emplace_back(bytes.begin(), bytes.end());
  kept.bytes = static_cast<std::int64_t>(bytes.size());
  return kept;
}

// Takes events for `how_long`, hashing and handing back each block; the bytes of the blocks.
std::size_t DriveFor(platform::BlockStream& stream, std::chrono::milliseconds how_long) {
  std::size_t bytes = 0;
  const auto until = Clock::now() + how_long;
  while (Clock::now() < until) {
    const platform::ReadEvent event = stream.Next(std::chrono::milliseconds(5));
    EXPECT_NE(event.kind, platform::ReadEvent::Kind::kEnd)
        << "the end came before the check had all";
    if (event.kind != platform::ReadEvent::Kind::kData) continue;
    bytes += event.size;
    stream.Recycle();
  }
  return bytes;
}

TEST(FeedBehind, ALaggingCheckIsHeldNoMoreThanTheBoundAndThenGetsEveryByteInOrder) {
  const std::size_t block = 64 << 10;
  const std::size_t bound = 5 * block;
  const std::string head = Pattern(3 * block + 11);
  const std::string rest = Pattern(40 * block + 7).substr(5);
  const auto out = std::make_shared<std::atomic<std::size_t>>(0);
  const auto check = std::make_shared<HeldCheck>();
  const std::unique_ptr<platform::BlockStream> stream = digest::FeedBehind(
      Kept(head), std::make_shared<OneBlockStream>(rest, block, out), check->Sink(check), bound);

  // The check takes nothing: the reading gets no further than the bound allows, a block held by
  // the copy that waits for room besides.
  const std::size_t hashed = DriveFor(*stream, std::chrono::milliseconds(200));
  EXPECT_LE(head.size() + *out, bound + block);
  EXPECT_GT(hashed, 0u) << "the hashing went on while the check had its kept bytes";

  check->Release();
  for (;;) {
    const platform::ReadEvent event = stream->Next(std::chrono::milliseconds(50));
    if (event.kind == platform::ReadEvent::Kind::kData) stream->Recycle();
    if (event.kind == platform::ReadEvent::Kind::kEnd) break;
    ASSERT_NE(event.kind, platform::ReadEvent::Kind::kFailed);
  }
  const std::lock_guard<std::mutex> lock(check->mutex);
  EXPECT_TRUE(check->fed == head + rest) << "fed " << check->fed.size() << " bytes";
}

TEST(FeedBehind, ACheckThatWantsNoMoreLetsTheHashingEndWithTheFilesDigest) {
  const std::string head = Pattern(100000);
  const std::string rest = Pattern(3000000).substr(100000);
  const auto check = std::make_shared<HeldCheck>();
  check->refuse_after = head.size() + 1;
  check->Release();
  const auto out = std::make_shared<std::atomic<std::size_t>>(0);
  const std::unique_ptr<platform::BlockStream> stream = digest::FeedBehind(
      Kept(head), std::make_shared<OneBlockStream>(rest, 1 << 20, out), check->Sink(check), 1);
  digest::Md5Resume from;
  MD5Init(from.context);
  MD5Update(from.context, reinterpret_cast<const unsigned char*>(head.data()),
            static_cast<std::uint32_t>(head.size()));
  from.bytes = static_cast<std::int64_t>(head.size());
  const digest::FileHashResult result =
      digest::ResumeMd5(*stream, from, {[](std::int64_t) { return true; }, {}});
  ASSERT_EQ(result.end, digest::HashEnd::kComplete);
  EXPECT_EQ(DigestText(result.digest), DigestOf(head + rest));
  const std::lock_guard<std::mutex> lock(check->mutex);
  EXPECT_EQ(check->fed, (head + rest).substr(0, head.size() + (1 << 20)))
      << "it was fed after it wanted no more";
}

TEST(FeedBehind, ACheckCaughtInACallIsWalkedAwayFromWhenTheStreamGoes) {
  const auto check = std::make_shared<HeldCheck>();
  const auto out = std::make_shared<std::atomic<std::size_t>>(0);
  auto stream = digest::FeedBehind(Kept(Pattern(1000)),
                                   std::make_shared<OneBlockStream>(Pattern(1 << 20), 4096, out),
                                   check->Sink(check), 8192);
  DriveFor(*stream, std::chrono::milliseconds(20));
  const auto before = Clock::now();
  stream.reset();
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
  // Once it returns it is fed nothing more, and the feeding's thread lets go of it.
  check->Release();
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (check.use_count() > 1 && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(check.use_count(), 1);
  const std::lock_guard<std::mutex> lock(check->mutex);
  EXPECT_EQ(check->fed, Pattern(1000));
}

}  // namespace
