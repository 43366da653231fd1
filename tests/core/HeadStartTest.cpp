// The command-line file's head start: whatever point it is taken over at (before its first block,
// part way, after the end or after a failed read), the hashing that goes on from there gives the
// file's digest, its byte count and the progress steps of a hashing from the start; a file that
// cannot be looked at, or a look that hangs, leaves nothing to take over and holds nobody up; one
// told to wait first begins nothing when it is taken over meanwhile, and hashes once it has waited.
// One that keeps the bytes it hashes (for a signature check) hands them all over in their order,
// never holds more than its bound, and stops at it until it is taken over: a check fed what it
// kept and then the rest gets the whole file, with the digest of a hashing from the first byte.

#include "digest/HeadStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HashRecording.h"
#include "Md5Reference.h"
#include "TempDir.h"
#include "TestData.h"
#include "digest/FeedBehind.h"

namespace {

using Clock = std::chrono::steady_clock;
using digest::HashEnd;
using digest::HeadStart;
using digest::HeadStartProgress;

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

// How many blocks the test lets a stream hand out, and what became of them.
struct Gate {
  std::atomic<std::size_t> allowed{0};
  std::atomic<std::size_t> delivered{0};
  std::atomic<std::size_t> recycled{0};
  std::atomic<bool> ended{false};   // the end or a failure was handed out
  std::atomic<bool> opened{false};  // the reading has begun
};

// A stream that hands out its blocks only as far as the gate allows; beyond that it has nothing
// yet, as a slow medium would.
class GatedStream final : public platform::BlockStream {
 public:
  GatedStream(std::unique_ptr<platform::BlockStream> inner, std::shared_ptr<Gate> gate)
      : inner_(std::move(inner)), gate_(std::move(gate)) {}

  platform::ReadEvent Next(std::chrono::milliseconds patience) override {
    if (gate_->delivered >= gate_->allowed) {
      std::this_thread::sleep_for(std::min(patience, std::chrono::milliseconds(1)));
      return platform::ReadEvent{};
    }
    const platform::ReadEvent event = inner_->Next(patience);
    if (event.kind == platform::ReadEvent::Kind::kData) {
      ++gate_->delivered;
    } else if (event.kind != platform::ReadEvent::Kind::kPending) {
      gate_->ended = true;
    }
    return event;
  }

  void Recycle() override {
    inner_->Recycle();
    ++gate_->recycled;
  }

 private:
  std::unique_ptr<platform::BlockStream> inner_;
  std::shared_ptr<Gate> gate_;
};

// Waits up to ten seconds for `done`.
template <typename Done>
bool Eventually(Done done) {
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A head start's opening of `data` behind `gate`, handed out in blocks of `block`.
HeadStart::Open GatedOpen(const std::string& data, std::size_t block,
                          const std::shared_ptr<Gate>& gate) {
  return [&data, block, gate](const std::string&) -> std::unique_ptr<platform::BlockStream> {
    gate->opened = true;
    return std::make_unique<GatedStream>(
        std::make_unique<ScriptedStream>(data, std::vector<std::size_t>{block}), gate);
  };
}

// The status of a file that holds `data`.
HeadStart::Stat StatusOf(const std::string& data) {
  return [size = static_cast<std::int64_t>(data.size())](const std::string&) {
    return std::optional<platform::FileStatus>(platform::FileStatus{size, 1700000000});
  };
}

struct TakeOverCase {
  const char* name;
  std::size_t blocks_before;  // blocks the head start may hash before the take-over
  std::optional<std::size_t> fail_after;
};

class HeadStartTakeOver : public ::testing::TestWithParam<TakeOverCase> {};

TEST_P(HeadStartTakeOver, GoesOnToTheDigestAndStepsOfAHashingFromTheStart) {
  const TakeOverCase& param = GetParam();
  // Blocks of an odd size, so that the head start stops between progress steps.
  const std::size_t block = (std::size_t{1} << 20) + 17;
  const std::string data = Pattern((std::size_t{3} << 20) + 1000);
  const platform::FileStatus status{static_cast<std::int64_t>(data.size()), 1700000000};

  // The steps and the end of a hashing from the start, for comparison.
  RecordedHash whole;
  {
    ScriptedStream stream(data, {block}, 0, param.fail_after);
    whole.result = digest::HashStream(stream, {[&](std::int64_t bytes) {
                                                 whole.steps.push_back(bytes);
                                                 return true;
                                               },
                                               {}});
  }

  const auto gate = std::make_shared<Gate>();
  gate->allowed = param.blocks_before;
  HeadStart head_start(
      "file.iso",
      [&](const std::string& path) -> std::unique_ptr<platform::BlockStream> {
        EXPECT_EQ(path, "file.iso");
        gate->opened = true;
        return std::make_unique<GatedStream>(
            std::make_unique<ScriptedStream>(data, std::vector<std::size_t>{block}, 0,
                                             param.fail_after),
            gate);
      },
      [&](const std::string&) { return std::optional<platform::FileStatus>(status); });
  ASSERT_TRUE(Eventually([&] {
    return gate->ended || (gate->opened && gate->recycled == param.blocks_before &&
                           param.blocks_before != kUnlimited);
  }));

  std::optional<HeadStartProgress> progress = head_start.TakeOver(std::chrono::seconds(10));
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->status.size, status.size);
  EXPECT_EQ(progress->status.last_write, status.last_write);
  const std::int64_t resumed_at = progress->done.bytes;
  EXPECT_EQ(resumed_at,
            static_cast<std::int64_t>(std::min(
                {gate->recycled * block, param.fail_after.value_or(data.size()), data.size()})));
  EXPECT_FALSE(head_start.TakeOver(std::chrono::milliseconds(0)).has_value())
      << "a head start is taken over once";

  gate->allowed = kUnlimited;
  RecordedHash rest;
  rest.result = digest::ResumeMd5(*progress->rest, progress->done,
                                  {[&](std::int64_t bytes) {
                                     rest.steps.push_back(bytes);
                                     return true;
                                   },
                                   {}});
  EXPECT_EQ(rest.result.end, whole.result.end);
  EXPECT_EQ(rest.result.error, whole.result.error);
  EXPECT_EQ(rest.result.bytes_read, whole.result.bytes_read);
  EXPECT_EQ(rest.result.digest, whole.result.digest);
  if (whole.result.end == HashEnd::kComplete) {
    EXPECT_EQ(
        rest.result.digest,
        md5_reference::Digest(reinterpret_cast<const unsigned char*>(data.data()), data.size()));
  }
  std::vector<std::int64_t> later_steps;
  std::copy_if(whole.steps.begin(), whole.steps.end(), std::back_inserter(later_steps),
               [resumed_at](std::int64_t bytes) { return bytes > resumed_at; });
  EXPECT_EQ(rest.steps, later_steps);
}

INSTANTIATE_TEST_SUITE_P(
    Points, HeadStartTakeOver,
    ::testing::Values(TakeOverCase{"BeforeItsFirstBlock", 0, std::nullopt},
                      TakeOverCase{"AfterOneBlock", 1, std::nullopt},
                      TakeOverCase{"OneBlockBeforeTheEnd", 3, std::nullopt},
                      TakeOverCase{"AfterTheEnd", kUnlimited, std::nullopt},
                      TakeOverCase{"BeforeAFailedRead", 1, (std::size_t{3} << 19)},
                      TakeOverCase{"AfterAFailedRead", kUnlimited, (std::size_t{3} << 19)}),
    [](const ::testing::TestParamInfo<TakeOverCase>& info) { return info.param.name; });

struct KeptCase {
  const char* name;
  std::size_t blocks_before;  // blocks the head start may read before the take-over
  std::size_t bound;          // the most bytes it keeps
  std::size_t feed_bound;     // the most bytes held for the check afterwards
};

class HeadStartKeeping : public ::testing::TestWithParam<KeptCase> {};

TEST_P(HeadStartKeeping, ACheckFedWhatItKeptAndThenTheRestGetsTheWholeFileInOrder) {
  const KeptCase& param = GetParam();
  const std::size_t block = (std::size_t{1} << 20) + 17;
  const std::string data = Pattern((std::size_t{5} << 20) + 1000);
  const platform::FileStatus status{static_cast<std::int64_t>(data.size()), 1700000000};
  const std::size_t blocks_in_file = (data.size() + block - 1) / block;
  // At the bound the head start has read one block more than it keeps, and hashed none of it.
  const std::size_t kept_blocks =
      std::min({param.blocks_before, param.bound / block, blocks_in_file});
  const bool stops_at_bound = kept_blocks < std::min(param.blocks_before, blocks_in_file);

  const auto gate = std::make_shared<Gate>();
  gate->allowed = param.blocks_before;
  std::atomic<int> asked{0};
  HeadStart head_start(
      "file.iso", GatedOpen(data, block, gate),
      [&](const std::string&) { return std::optional<platform::FileStatus>(status); }, {},
      digest::HeadStartKeep{[&](const std::string& path) {
                              EXPECT_EQ(path, "file.iso");
                              ++asked;
                              return true;
                            },
                            param.bound});
  ASSERT_TRUE(Eventually([&] {
    return gate->ended || (gate->opened && gate->recycled == kept_blocks &&
                           gate->delivered == kept_blocks + (stops_at_bound ? 1 : 0));
  }));
  if (stops_at_bound) {
    // It waits to be taken over: it reads no further, though the medium would give more.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(gate->delivered, kept_blocks + 1);
  }

  std::optional<HeadStartProgress> progress = head_start.TakeOver(std::chrono::seconds(10));
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(asked, 1);
  EXPECT_LE(static_cast<std::size_t>(progress->kept.bytes), param.bound);
  EXPECT_EQ(progress->done.bytes,
            static_cast<std::int64_t>(std::min(kept_blocks * block, data.size())));
  EXPECT_TRUE(progress->KeptAll());

  gate->allowed = kUnlimited;
  // The check records what it is fed, on the feeding's own thread.
  const auto fed = std::make_shared<std::string>();
  const std::unique_ptr<platform::BlockStream> stream = digest::FeedBehind(
      std::move(progress->kept), std::move(progress->rest),
      [fed](const unsigned char* bytes, std::size_t size) {
        fed->append(reinterpret_cast<const char*>(bytes), size);
        return true;
      },
      param.feed_bound);
  const digest::FileHashResult result =
      digest::ResumeMd5(*stream, progress->done, {[](std::int64_t) { return true; }, {}});
  ASSERT_EQ(result.end, HashEnd::kComplete);
  EXPECT_EQ(result.bytes_read, static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(DigestText(result.digest), DigestOf(data));
  // The end comes once the check has had every byte.
  EXPECT_EQ(fed->size(), data.size());
  EXPECT_TRUE(*fed == data) << "the check was fed other bytes, or in another order";
}

INSTANTIATE_TEST_SUITE_P(
    Points, HeadStartKeeping,
    ::testing::Values(
        KeptCase{"BeforeItsFirstBlock", 0, kUnlimited, std::size_t{8} << 20},
        KeptCase{"AfterOneBlock", 1, kUnlimited, std::size_t{8} << 20},
        KeptCase{"OneBlockBeforeTheEnd", 4, kUnlimited, std::size_t{8} << 20},
        KeptCase{"AfterTheEnd", kUnlimited, kUnlimited, std::size_t{8} << 20},
        // Two blocks and a bit: the third block is read and left to the taker.
        KeptCase{"AtItsBound", kUnlimited, (std::size_t{2} << 20) + 100, std::size_t{8} << 20},
        // The check fed one block at a time behind the hashing.
        KeptCase{"AtItsBoundFedOneBlockAtATime", kUnlimited, (std::size_t{2} << 20) + 100, 1}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return info.param.name; });

TEST(HeadStart, WithoutASignatureBesideTheFileNothingIsKeptAndTheReadingGoesOn) {
  const std::string data = Pattern((std::size_t{3} << 20) + 5);
  const auto gate = std::make_shared<Gate>();
  gate->allowed = kUnlimited;
  HeadStart head_start(
      "file.iso", GatedOpen(data, std::size_t{1} << 20, gate), StatusOf(data), {},
      digest::HeadStartKeep{[](const std::string&) { return false; }, std::size_t{1} << 20});
  ASSERT_TRUE(Eventually([&] { return gate->ended.load(); })) << "a bound held it up";
  std::optional<HeadStartProgress> progress = head_start.TakeOver(std::chrono::seconds(10));
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->done.bytes, static_cast<std::int64_t>(data.size()));
  EXPECT_TRUE(progress->kept.blocks.empty());
  EXPECT_FALSE(progress->KeptAll()) << "what it hashed is not there to be fed";
}

TEST(HeadStart, AFileThatCannotBeLookedAtLeavesNothingToTakeOver) {
  std::atomic<int> opened{0};
  HeadStart head_start(
      "gone.iso",
      [&](const std::string&) -> std::unique_ptr<platform::BlockStream> {
        ++opened;
        return nullptr;
      },
      [](const std::string&) { return std::optional<platform::FileStatus>(); });
  EXPECT_FALSE(head_start.TakeOver(std::chrono::seconds(10)).has_value());
  EXPECT_EQ(opened, 0);
}

TEST(HeadStart, ADelayedHeadStartTakenOverMeanwhileHasBegunNothingAndDoesNotWaitItOut) {
  std::atomic<int> looked{0};
  std::atomic<int> opened{0};
  {
    HeadStart head_start(
        "file.iso",
        [&](const std::string&) -> std::unique_ptr<platform::BlockStream> {
          ++opened;
          return std::make_unique<ScriptedStream>("abc", std::vector<std::size_t>{3});
        },
        [&](const std::string&) {
          ++looked;
          return std::optional<platform::FileStatus>(platform::FileStatus{3, 1700000000});
        },
        std::chrono::seconds(60));
    // Time for its thread to be waiting out the delay, which the take-over must cut short.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto before = Clock::now();
    EXPECT_FALSE(head_start.TakeOver(std::chrono::seconds(20)).has_value());
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(10)) << "the take-over waited";
  }
  EXPECT_EQ(looked, 0);
  EXPECT_EQ(opened, 0);
}

TEST(HeadStart, ADelayedHeadStartHashesOnceItsDelayHasPassed) {
  const std::string data = Pattern((std::size_t{2} << 20) + 5);
  const auto gate = std::make_shared<Gate>();
  gate->allowed = kUnlimited;
  HeadStart head_start("file.iso", GatedOpen(data, std::size_t{1} << 20, gate), StatusOf(data),
                       std::chrono::milliseconds(30));
  ASSERT_TRUE(Eventually([&] { return gate->ended.load(); }));
  std::optional<HeadStartProgress> progress = head_start.TakeOver(std::chrono::seconds(10));
  ASSERT_TRUE(progress.has_value());
  EXPECT_EQ(progress->done.bytes, static_cast<std::int64_t>(data.size()));
  const digest::FileHashResult result =
      digest::ResumeMd5(*progress->rest, progress->done, {[](std::int64_t) { return true; }, {}});
  EXPECT_EQ(result.end, HashEnd::kComplete);
  EXPECT_EQ(DigestText(result.digest), DigestOf(data));
}

TEST(HeadStart, ALookThatHangsHoldsUpNeitherTheTakeOverNorTheEnd) {
  // The medium answers only when the test ends.
  struct Medium {
    std::mutex mutex;
    std::condition_variable answered;
    bool answers = false;
    std::atomic<int> opened{0};
  };
  const auto medium = std::make_shared<Medium>();
  auto head_start = std::make_unique<HeadStart>(
      "stalled.iso",
      [medium](const std::string&) -> std::unique_ptr<platform::BlockStream> {
        ++medium->opened;
        return nullptr;
      },
      [medium](const std::string&) {
        std::unique_lock<std::mutex> lock(medium->mutex);
        medium->answered.wait(lock, [&] { return medium->answers; });
        return std::optional<platform::FileStatus>(platform::FileStatus{1, 1});
      });
  const auto before = Clock::now();
  EXPECT_FALSE(head_start->TakeOver(std::chrono::milliseconds(50)).has_value());
  const auto ending = Clock::now();
  head_start.reset();
  const auto ended = Clock::now();
  EXPECT_LT(ending - before, std::chrono::seconds(2));
  EXPECT_LT(ended - ending, std::chrono::seconds(2));
  {
    const std::lock_guard<std::mutex> lock(medium->mutex);
    medium->answers = true;
  }
  medium->answered.notify_all();
  // Asked to stop before the look returned, it reads nothing afterwards.
  EXPECT_TRUE(Eventually([&] { return medium.use_count() == 1; }));
  EXPECT_EQ(medium->opened, 0);
}

TEST(HeadStart, ARealFileIsTakenOverWithItsStatusAndGivesItsDigest) {
  TempDir dir;
  const std::string data = Pattern((std::size_t{5} << 20) + 3);
  const std::string path = dir.Write("real.bin", data);
  HeadStart head_start(path);
  EXPECT_EQ(head_start.path(), path);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::optional<HeadStartProgress> progress = head_start.TakeOver(std::chrono::seconds(10));
  ASSERT_TRUE(progress.has_value());
  const auto status = platform::StatFile(path);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(progress->status.size, status->size);
  EXPECT_EQ(progress->status.last_write, status->last_write);
  const digest::FileHashResult result =
      digest::ResumeMd5(*progress->rest, progress->done, {[](std::int64_t) { return true; }, {}});
  EXPECT_EQ(result.end, HashEnd::kComplete);
  EXPECT_EQ(result.bytes_read, static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(DigestText(result.digest), DigestOf(data));
}

}  // namespace
