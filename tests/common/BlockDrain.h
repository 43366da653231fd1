#pragma once
// Reading a block stream to its end, as the tests of the read-ahead do.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ReadAhead.h"

// What a stream delivered up to its last event.
struct Drained {
  std::string bytes;
  std::vector<std::size_t> sizes;
  platform::ReadEvent last;
};

// Takes every block until the stream ends, handing each one back; a failure of the test when
// the reader gives no news for 10 s.
Drained Drain(platform::BlockStream& stream);
