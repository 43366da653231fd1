#include "BlockDrain.h"

#include <gtest/gtest.h>

#include <chrono>

Drained Drain(platform::BlockStream& stream) {
  using Kind = platform::ReadEvent::Kind;
  Drained drained;
  for (;;) {
    const platform::ReadEvent event = stream.Next(std::chrono::seconds(10));
    if (event.kind == Kind::kData) {
      drained.bytes.append(reinterpret_cast<const char*>(event.data), event.size);
      drained.sizes.push_back(event.size);
      stream.Recycle();
      continue;
    }
    drained.last = event;
    if (event.kind == Kind::kPending) ADD_FAILURE() << "no news from the reader for 10 s";
    return drained;
  }
}
