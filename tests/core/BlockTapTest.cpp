// A reading whose blocks go to a second consumer too: the consumer gets every byte in order, the
// block is never handed back to the reader while the consumer is still on it, and a consumer that
// lags makes the stream say "pending" rather than hold up the hashing's caller.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "OneBlockStream.h"
#include "TestData.h"
#include "digest/BlockTap.h"
#include "digest/FileHash.h"

namespace {

TEST(BlockTap, TheSecondConsumerGetsEveryByteInOrderWhileTheHashingGoesOn) {
  const std::string data = Pattern(3 * 1024 * 1024 + 17);
  for (const std::size_t block : {std::size_t{4096}, std::size_t{1} << 20}) {
    SCOPED_TRACE(block);
    std::string taken;
    const auto stream =
        digest::TapBlocks(std::make_shared<OneBlockStream>(data, block),
                          [&taken](const unsigned char* bytes, std::size_t size) {
                            // Slower than the hashing: each block waits for it before it goes back.
                            std::this_thread::sleep_for(std::chrono::microseconds(200));
                            taken.append(reinterpret_cast<const char*>(bytes), size);
                            return true;
                          });
    const digest::FileHashResult result = digest::HashStreamAlone(
        *stream, digest::HashKind::kMd5,
        digest::HashSteps{[](std::int64_t) { return true; }, [] { return true; }});
    ASSERT_EQ(result.end, digest::HashEnd::kComplete);
    EXPECT_EQ(result.extra_digest, DigestOf(data));
    EXPECT_TRUE(taken == data) << "the consumer saw " << taken.size() << " bytes, not the data";
  }
}

TEST(BlockTap, AConsumerThatLagsMakesTheStreamPendingAndOneThatWantsNoMoreGetsNoMore) {
  const std::string data = Pattern(8 * 4096);
  std::atomic<bool> release{false};
  std::atomic<int> blocks{0};
  const auto stream = digest::TapBlocks(std::make_shared<OneBlockStream>(data, 4096),
                                        [&](const unsigned char*, std::size_t) {
                                          while (!release) std::this_thread::yield();
                                          return ++blocks < 2;
                                        });
  ASSERT_EQ(stream->Next(std::chrono::milliseconds(10)).kind, platform::ReadEvent::Kind::kData);
  stream->Recycle();
  // The consumer is still on the first block: the next one must wait, and the caller hears so.
  EXPECT_EQ(stream->Next(std::chrono::milliseconds(20)).kind, platform::ReadEvent::Kind::kPending);
  release = true;
  std::size_t hashed = 4096;
  for (;;) {
    const platform::ReadEvent event = stream->Next(std::chrono::milliseconds(1000));
    if (event.kind == platform::ReadEvent::Kind::kEnd) break;
    ASSERT_EQ(event.kind, platform::ReadEvent::Kind::kData);
    hashed += event.size;
    stream->Recycle();
  }
  EXPECT_EQ(hashed, data.size()) << "the reading goes on to its end for the hashing";
  EXPECT_EQ(blocks.load(), 2) << "no block after the consumer said it wants no more";
}

TEST(BlockTap, TheStreamGoesWhileItsConsumerIsStillOnABlock) {
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  std::string copy;
  {
    const auto stream = digest::TapBlocks(std::make_shared<OneBlockStream>(Pattern(4096), 4096),
                                          [&](const unsigned char* bytes, std::size_t size) {
                                            inside = true;
                                            while (!release) std::this_thread::yield();
                                            copy.assign(reinterpret_cast<const char*>(bytes),
                                                        size);  // still valid here
                                            return true;
                                          });
    ASSERT_EQ(stream->Next(std::chrono::milliseconds(10)).kind, platform::ReadEvent::Kind::kData);
    while (!inside) std::this_thread::yield();
  }
  release = true;
  for (int i = 0; i < 200 && copy.empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(copy, Pattern(4096)) << "the block outlived the stream for the consumer on it";
}

}  // namespace
