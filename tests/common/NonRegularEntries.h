#pragma once
// Entries that are no regular file, for tests that put them among others.

#include <string>

// Places a FIFO without a writer at `path` where the system's folders can hold one (POSIX), and
// says whether that worked. Windows folders hold no FIFOs: there nothing is made, and the answer
// is true; the test's other entries are what it sees.
bool PutFifoWhereTheSystemHasThem(const std::string& path);
