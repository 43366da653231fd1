#pragma once
// A command-line head start that has read its file to the end, for the window tests that take
// one over.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "digest/HeadStart.h"
#include "platform/FileSystem.h"
#include "platform/ReadAhead.h"

// A file's reading that says when its end has been handed out.
class EndSignallingStream final : public platform::BlockStream {
 public:
  EndSignallingStream(std::unique_ptr<platform::BlockStream> inner,
                      std::shared_ptr<std::atomic<bool>> ended)
      : inner_(std::move(inner)), ended_(std::move(ended)) {}
  platform::ReadEvent Next(std::chrono::milliseconds patience) override {
    const platform::ReadEvent event = inner_->Next(patience);
    if (event.kind == platform::ReadEvent::Kind::kEnd) *ended_ = true;
    return event;
  }
  void Recycle() override { inner_->Recycle(); }

 private:
  std::unique_ptr<platform::BlockStream> inner_;
  std::shared_ptr<std::atomic<bool>> ended_;
};

// A head start on `path` that has read the file to its end when this returns, keeping its bytes
// as `keep` says.
inline std::unique_ptr<digest::HeadStart> FinishedHeadStart(const std::string& path,
                                                            digest::HeadStartKeep keep = {}) {
  const auto ended = std::make_shared<std::atomic<bool>>(false);
  auto head_start = std::make_unique<digest::HeadStart>(
      path,
      [ended](const std::string& file) -> std::unique_ptr<platform::BlockStream> {
        return std::make_unique<EndSignallingStream>(platform::ReadAhead(file), ended);
      },
      platform::StatFile, std::chrono::milliseconds::zero(), std::move(keep));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!*ended && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(*ended) << "the head start did not read " << path;
  return head_start;
}
