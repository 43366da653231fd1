#pragma once
// A mutex and a condition variable for handing work between two threads, as cheap as the system
// makes them. The C++ library's own are not that everywhere: MinGW's go through its POSIX thread
// emulation, whose waits and wake-ups cost about a millisecond each under Wine, where the system's
// slim locks cost a fourteenth of that (two threads passing a turn back and forth). Reading a
// cached 2 GiB file through the read-ahead, without hashing, took 1065 ms with the first and
// 322 ms with the second.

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
