#include "NonRegularEntries.h"

bool PutFifoWhereTheSystemHasThem(const std::string&) {
  return true;  // Windows folders hold no FIFOs (named pipes live apart, under \\.\pipe\)
}
