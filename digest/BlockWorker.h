#pragma once
// One block at a time in flight on a thread of its own: the caller hands a block over, goes on
// with its own work on the same bytes, and waits for the job before the block goes back to its
// reader. The SHA hash beside MD5 and the verifier fed from the hashing's reading work this way.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace digest {

// Takes one block; false when it wants no more (none is handed to it after that).
using BlockJob = std::function<bool(const unsigned char* data, std::size_t size)>;

class BlockWorker {
 public:
  // What the end of the worker waits for: the job's thread to end (kJoin), or nothing (kDetach):
  // the thread then ends by itself once it is done with its block, and the job and what it uses
  // must stay valid until then.
  enum class Ending { kJoin, kDetach };

  BlockWorker(BlockJob job, Ending ending);
  ~BlockWorker();
  BlockWorker(const BlockWorker&) = delete;
  BlockWorker& operator=(const BlockWorker&) = delete;

  // Hands the block to the job, which must be idle; false (and nothing handed) once it wants no
  // more.
  bool Begin(const unsigned char* data, std::size_t size);

  // Waits until the job is done with its block.
  void Wait();
  // Waits at most `patience`; true when the job is done with its block.
  bool WaitFor(std::chrono::milliseconds patience);

 private:
  struct State;
  std::shared_ptr<State> state_;
  Ending ending_;
  std::thread thread_;  // the job's thread when the end joins it
};

}  // namespace digest
