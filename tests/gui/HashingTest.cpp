// HashFileWithProgress on the real window: the digest and the program-wide values, the progress
// bar at each step, the window's events handled at the first step and then once per interval,
// and Cancel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FormFixture.h"
#include "TestData.h"
#include "app/EventPacing.h"

namespace {

constexpr std::size_t kStepBytes = 128 * 4096;
// The folder separator that the system's paths use.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// Records the progress bar's position each time the window's pending events are handled. With
// `turn_takes` set, each turn lasts that long: then every step finds the window's events due
// again, as when each step takes that long.
class EventProbe {
 public:
  explicit EventProbe(const TProgressBar& bar,
                      std::chrono::milliseconds turn_takes = std::chrono::milliseconds(0))
      : probe_([this, &bar, turn_takes] {
          positions_.push_back(bar.Position());
          std::this_thread::sleep_for(turn_takes);
        }) {}
  const std::vector<int>& positions() const { return positions_; }

 private:
  std::vector<int> positions_;
  EventTurnProbe probe_;
};

class HashingTest : public FormFixture {
 protected:
  // What the analysis does before it calls: the size, the bar at 0, Cancel enabled.
  std::string PrepareFile(const std::string& name, const std::string& data) {
    const std::string path = dir.Write(name, data);
    CurrentFileSize = static_cast<std::int64_t>(data.size());
    form.ProgressBar1.SetPosition(0);
    form.Button5.SetEnabled(true);
    return path;
  }
};

TEST_F(HashingTest, DigestBecomesTheCurrentDigestOfThePathAsPassed) {
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, 3 * kStepBytes + 17}) {
    SCOPED_TRACE(size);
    const std::string data = Pattern(size);
    // The path is kept exactly as passed, even when it could be written shorter.
    std::string path = PrepareFile("file.bin", data);
    path.insert(dir.path().string().size(), std::string(1, kSeparator) + ".");
    std::string digest_text = "left over";
    ASSERT_TRUE(form.HashFileWithProgress(path, digest_text));
    EXPECT_EQ(digest_text, DigestOf(data));
    EXPECT_EQ(CurrentDigest, digest_text);
    EXPECT_EQ(CurrentDigestPath, path);
    EXPECT_TRUE(form.Button5.Enabled()) << "the operation never changes Cancel";

    std::string again;
    ASSERT_TRUE(form.HashFileWithProgress(path, again));
    EXPECT_EQ(again, digest_text);
  }
  std::string empty_digest;
  ASSERT_TRUE(form.HashFileWithProgress(PrepareFile("empty", ""), empty_digest));
  EXPECT_EQ(empty_digest, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(HashingTest, FileThatCannotBeOpenedEmptiesTheDigestAndKeepsItsPath) {
  std::filesystem::create_directory(dir.File("folder"));
  for (const std::string& path : {dir.File("missing"), dir.File("folder")}) {
    SCOPED_TRACE(path);
    CurrentDigest = "0123456789abcdef0123456789abcdef";
    CurrentDigestPath = "/earlier/file";
    std::string digest_text = "left over";
    EXPECT_FALSE(form.HashFileWithProgress(path, digest_text));
    EXPECT_EQ(digest_text, "");
    EXPECT_EQ(CurrentDigest, "");
    EXPECT_EQ(CurrentDigestPath, "/earlier/file");
  }
}

TEST_F(HashingTest, BarShowsThePercentageReadAtEachStepWhileEventsAreHandled) {
  const std::size_t size = 10 * kStepBytes + 1000;
  const std::string path = PrepareFile("file.bin", Pattern(size));
  // Each turn lasts an interval: the window's events are due again at every step.
  EventProbe probe(form.ProgressBar1, kEventInterval);
  std::string digest_text;
  ASSERT_TRUE(form.HashFileWithProgress(path, digest_text));
  // One round of event handling per step, the bar already at that step's position.
  std::vector<int> expected;
  for (std::size_t step = 1; step <= 10; ++step)
    expected.push_back(static_cast<int>(step * kStepBytes / (size / 100)));
  EXPECT_EQ(probe.positions(), expected);
  EXPECT_EQ(form.ProgressBar1.Position(), 99) << "the operation does not fill the bar at the end";
}

TEST_F(HashingTest, EventsAreHandledAtTheFirstStepThenOncePerInterval) {
  const std::size_t size = 60 * kStepBytes;
  const std::string path = PrepareFile("file.bin", Pattern(size));
  EventProbe probe(form.ProgressBar1);
  std::string digest_text;
  const auto start = EventPacer::Clock::now();
  ASSERT_TRUE(form.HashFileWithProgress(path, digest_text));
  const auto elapsed = EventPacer::Clock::now() - start;
  EXPECT_EQ(digest_text, DigestOf(Pattern(size)));
  ASSERT_FALSE(probe.positions().empty());
  EXPECT_EQ(probe.positions().front(), 1) << "the first step (and it alone) puts the bar at 1";
  // However fast the steps come, a turn begins only once an interval has passed since the last
  // one began: no more turns than intervals in the whole hashing, plus the first.
  EXPECT_LE(probe.positions().size(), 1 + static_cast<std::size_t>(elapsed / kEventInterval));
  EXPECT_TRUE(std::is_sorted(probe.positions().begin(), probe.positions().end()));
  EXPECT_EQ(form.ProgressBar1.Position(), 100);
}

TEST_F(HashingTest, SmallFileGetsNoStepAndNoEventHandling) {
  const std::string path = PrepareFile("file.bin", Pattern(127 * 4096));
  EventProbe probe(form.ProgressBar1);
  std::string digest_text;
  ASSERT_TRUE(form.HashFileWithProgress(path, digest_text));
  EXPECT_TRUE(probe.positions().empty());
  EXPECT_EQ(form.ProgressBar1.Position(), 0);
}

TEST_F(HashingTest, CancelStopsTheHashingAtTheNextStep) {
  const std::string path = PrepareFile("big.bin", Pattern(8 * kStepBytes));
  CurrentDigest = "0123456789abcdef0123456789abcdef";
  CurrentDigestPath = "/earlier/file";
  // A click on Cancel waiting in the queue is handled at the first step.
  bool clicked = false;
  const EventTurnProbe click([&] {
    if (!std::exchange(clicked, true)) Click(form.Button5);
  });
  std::string digest_text = "left over";
  EXPECT_FALSE(form.HashFileWithProgress(path, digest_text));
  EXPECT_FALSE(form.Button5.Enabled());
  EXPECT_EQ(digest_text, "");
  EXPECT_EQ(CurrentDigest, "");
  EXPECT_EQ(CurrentDigestPath, "/earlier/file");
  EXPECT_EQ(form.ProgressBar1.Position(), 12) << "the bar keeps the first step's position";
  EXPECT_FALSE(FileIsOpenHere(path)) << "the file is closed";
}

TEST_F(HashingTest, CancelIsSeenOnlyAtAStep) {
  struct Case {
    std::size_t size;
    bool completes;
  };
  // 127 reads: no step, so a disabled Cancel goes unnoticed. 128 reads: a step after the last
  // byte, and the disabled Cancel counts.
  for (const Case& c : {Case{520192, true}, Case{520193, false}}) {
    SCOPED_TRACE(c.size);
    const std::string path = PrepareFile("file.bin", Pattern(c.size));
    form.Button5.SetEnabled(false);
    std::string digest_text;
    EXPECT_EQ(form.HashFileWithProgress(path, digest_text), c.completes);
    EXPECT_EQ(CurrentDigest.empty(), !c.completes);
  }
}

TEST_F(HashingTest, SizeBelowAHundredBytesLeavesTheBarButStillHandlesEventsAndCancel) {
  // The file grew after its size was taken: no position, but events and Cancel still work.
  const std::string path = PrepareFile("grown.bin", Pattern(3 * kStepBytes));
  CurrentFileSize = 99;
  form.ProgressBar1.SetPosition(7);
  {
    EventProbe probe(form.ProgressBar1, kEventInterval);
    std::string digest_text;
    EXPECT_TRUE(form.HashFileWithProgress(path, digest_text));
    EXPECT_EQ(probe.positions(), (std::vector<int>{7, 7, 7}));
  }
  form.Button5.SetEnabled(false);
  std::string digest_text;
  EXPECT_FALSE(form.HashFileWithProgress(path, digest_text));
}

}  // namespace
