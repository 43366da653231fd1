#pragma once
// Hashing a file while recording its progress steps, for the hashing tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "digest/FileHash.h"

// What a hashing gave, and the byte count of every progress step it took.
struct RecordedHash {
  digest::FileHashResult result;
  std::vector<std::int64_t> steps;
};

// Hashes `path` and records the byte count of every progress step; `answer` decides, from the
// step's number (counted from 1), whether to go on.
inline RecordedHash HashRecordingSteps(const std::string& path,
                                       const std::function<bool(std::size_t)>& answer = {}) {
  RecordedHash recorded;
  recorded.result = digest::HashFile(path, {[&](std::int64_t bytes_read) {
                                              recorded.steps.push_back(bytes_read);
                                              return !answer || answer(recorded.steps.size());
                                            },
                                            {}});
  return recorded;
}
