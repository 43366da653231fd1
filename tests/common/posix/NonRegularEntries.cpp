/*
 * Makes a FIFO; false also when the path already exists.
 */
#include "NonRegularEntries.h"

#include <sys/stat.h>

bool PutFifoWhereTheSystemHasThem(const std::string& path) {
  return ::mkfifo(path.c_str(), 0600) == 0;
}
