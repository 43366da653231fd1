#pragma once
// A reading whose blocks also go to a second consumer (a signature verifier) while the hashing
// takes them, so that the file is read once for both. The second consumer works on a thread of
// its own, on the very block that the hashing has; a block goes back to the reader once both
// are done with it. While the second consumer lags behind, the stream says "pending", so that
// the hashing's caller goes on handling its window and Cancel meanwhile.

#include <functional>
#include <memory>

#include "platform/ReadAhead.h"

namespace digest {

// Takes one block; false when it wants no more (the rest of the reading is not handed to it).
using BlockSink = std::function<bool(const unsigned char* data, std::size_t size)>;

// `inner`'s blocks, each handed to `sink` as well. `sink` and what it uses must stay valid as
// long as the thread that calls it: it holds its own share of `inner`, and `sink` is called no
// more once the stream has gone, except for the block under way.
std::unique_ptr<platform::BlockStream> TapBlocks(std::shared_ptr<platform::BlockStream> inner,
                                                 BlockSink sink);

}  // namespace digest
