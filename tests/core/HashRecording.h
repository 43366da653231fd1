#pragma once
// Hashing a file while recording its progress steps, for the hashing tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "digest/FileHash.h"
#include "platform/ReadAhead.h"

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

// A stream that hands out `data` in blocks of the given sizes (repeated in turn), with `pending`
// empty waits before each block, and that fails once `fail_after` bytes have been handed out.
class ScriptedStream final : public platform::BlockStream {
 public:
  ScriptedStream(std::string data, std::vector<std::size_t> sizes, int pending = 0,
                 std::optional<std::size_t> fail_after = std::nullopt)
      : data_(std::move(data)),
        sizes_(std::move(sizes)),
        pending_(pending),
        fail_after_(fail_after),
        waits_left_(pending) {}

  platform::ReadEvent Next(std::chrono::milliseconds) override {
    EXPECT_FALSE(holding_) << "a block was asked for before the last one was recycled";
    if (waits_left_ > 0) {
      --waits_left_;
      return platform::ReadEvent{};
    }
    waits_left_ = pending_;
    if (fail_after_ && offset_ >= *fail_after_)
      return platform::ReadEvent{platform::ReadEvent::Kind::kFailed, nullptr, 0,
                                 std::make_error_code(std::errc::io_error)};
    if (offset_ == data_.size())
      return platform::ReadEvent{platform::ReadEvent::Kind::kEnd, nullptr, 0, {}};
    std::size_t size = std::min(sizes_[next_size_++ % sizes_.size()], data_.size() - offset_);
    if (fail_after_) size = std::min(size, *fail_after_ - offset_);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_.data()) + offset_;
    offset_ += size;
    holding_ = true;
    return platform::ReadEvent{platform::ReadEvent::Kind::kData, bytes, size, {}};
  }

  void Recycle() override { holding_ = false; }

 private:
  std::string data_;
  std::vector<std::size_t> sizes_;
  int pending_;
  std::optional<std::size_t> fail_after_;
  int waits_left_;
  std::size_t offset_ = 0;
  std::size_t next_size_ = 0;
  bool holding_ = false;
};

// Records the steps of a hashing that `run` starts with the steps it is given.
inline RecordedHash Recording(
    const std::function<digest::FileHashResult(const digest::HashSteps&)>& run,
    const std::function<bool(std::size_t)>& answer = {}, const digest::WaitStep& on_wait = {}) {
  RecordedHash recorded;
  recorded.result = run({[&](std::int64_t bytes_read) {
                           recorded.steps.push_back(bytes_read);
                           return !answer || answer(recorded.steps.size());
                         },
                         on_wait});
  return recorded;
}
