#pragma once
// A mutex and a condition variable for handing work between two threads, as cheap as the system
// makes them. The C++ library's own are not that everywhere: MinGW's go through its POSIX thread
// emulation, whose waits and wake-ups cost many times what the system's slim locks do, and the
// read-ahead and the SHA worker wait and wake once per block.

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {

// Meets the C++ Lockable requirements, so std::lock_guard and std::unique_lock hold it.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();
  bool try_lock();

  struct Impl;

 private:
  friend class ConditionVariable;
  std::unique_ptr<Impl> impl_;
};

class ConditionVariable {
 public:
  ConditionVariable();
  ~ConditionVariable();
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  void notify_all();

  // Waits until `ready()` holds; the lock is held whenever it is called.
  template <typename Ready>
  void wait(std::unique_lock<Mutex>& lock, Ready ready) {
    while (!ready()) WaitOnce(lock, std::chrono::milliseconds::max());
  }

  // Waits at most `patience` for `ready()`; returns what it says at the end.
  template <typename Ready>
  bool wait_for(std::unique_lock<Mutex>& lock, std::chrono::milliseconds patience, Ready ready) {
    const auto give_up = std::chrono::steady_clock::now() + patience;
    while (!ready()) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
      if (left <= std::chrono::milliseconds::zero()) return ready();
      WaitOnce(lock, left);
    }
    return true;
  }

  struct Impl;

 private:
  // Sleeps until woken or until `patience` has passed (max: no limit); may wake spuriously.
  void WaitOnce(std::unique_lock<Mutex>& lock, std::chrono::milliseconds patience);

  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
