#pragma once
// A second consumer (a signature verifier) that is some bytes behind the hashing: it must be fed
// the very bytes that MD5 hashed, and those that the head start hashed before the analysis took
// it over have gone through MD5 already. Rather than hash them again from the first byte, the
// head start keeps them, and they are fed to the verifier first, on a thread of its own, while
// the hashing goes on with the rest of the file; the rest's blocks are copied behind them, so the
// verifier never waits for the hashing once it has caught up, nor the hashing for the verifier
// until the bytes held for it reach a bound. Each block is let go once it has been fed.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "digest/BlockTap.h"
#include "platform/ReadAhead.h"

namespace digest {

// The most bytes held in memory for the verifier: the head start's kept bytes, and later the
// copies of the blocks that the verifier has not yet been fed; enough for what the head start
// hashes while a slow first window comes up (the README's benchmarks say how much).
inline constexpr std::size_t kFeedBehindBound = std::size_t{256} << 20;

// Bytes in their order, block by block, held in memory.
struct KeptBytes {
  std::deque<std::vector<unsigned char>> blocks;
  std::int64_t bytes = 0;
};

// `rest`'s events, with `kept`'s bytes and then every block of `rest` handed to `sink` in their
// order, on a thread of their own. While the bytes held for `sink` come to `bound`, the stream
// says "pending" (the hashing's caller goes on handling its window); its end comes once `sink`
// has been fed everything, or wants no more. When the stream goes, `sink` is called no more,
// except for the block under way, which may be walked away from: `sink` and what it uses must
// stay valid as long as the thread that calls it.
std::unique_ptr<platform::BlockStream> FeedBehind(KeptBytes kept,
                                                  std::shared_ptr<platform::BlockStream> rest,
                                                  BlockSink sink,
                                                  std::size_t bound = kFeedBehindBound);

}  // namespace digest
