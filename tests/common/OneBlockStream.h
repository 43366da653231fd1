#pragma once
// A block stream with one block, filled anew at each Next and scribbled over when it is handed
// back: a consumer that still read the block after that, or copied it then, would see the
// scribbles. With `handed_out`, it counts the bytes it has handed out.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/ReadAhead.h"

class OneBlockStream final : public platform::BlockStream {
 public:
  OneBlockStream(std::string data, std::size_t block,
                 std::shared_ptr<std::atomic<std::size_t>> handed_out = nullptr)
      : data_(std::move(data)), block_(block), handed_out_(std::move(handed_out)) {}

  platform::ReadEvent Next(std::chrono::milliseconds) override {
    if (offset_ == data_.size()) return {platform::ReadEvent::Kind::kEnd, nullptr, 0, {}};
    const std::size_t size = std::min(block_, data_.size() - offset_);
    buffer_.assign(data_, offset_, size);
    offset_ += size;
    if (handed_out_) *handed_out_ += size;
    return {platform::ReadEvent::Kind::kData,
            reinterpret_cast<const unsigned char*>(buffer_.data()),
            size,
            {}};
  }

  void Recycle() override { std::memset(buffer_.data(), 0xEE, buffer_.size()); }

 private:
  std::string data_;
  std::size_t block_;
  std::shared_ptr<std::atomic<std::size_t>> handed_out_;
  std::string buffer_;
  std::size_t offset_ = 0;
};
