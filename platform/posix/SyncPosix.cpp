// On POSIX the C++ library's mutex and condition variable are the system's own.

#include <condition_variable>

#include "platform/Sync.h"

namespace platform {

struct Mutex::Impl {
  std::mutex mutex;
};

struct ConditionVariable::Impl {
  std::condition_variable changed;
};

Mutex::Mutex() : impl_(std::make_unique<Impl>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { impl_->mutex.lock(); }
void Mutex::unlock() { impl_->mutex.unlock(); }
bool Mutex::try_lock() { return impl_->mutex.try_lock(); }

ConditionVariable::ConditionVariable() : impl_(std::make_unique<Impl>()) {}
ConditionVariable::~ConditionVariable() = default;
void ConditionVariable::notify_all() { impl_->changed.notify_all(); }

void ConditionVariable::WaitOnce(std::unique_lock<Mutex>& lock,
                                 std::chrono::milliseconds patience) {
  // The caller's lock holds our mutex's inner one: waited on directly, and still held after.
  std::unique_lock inner(lock.mutex()->impl_->mutex, std::adopt_lock);
  if (patience == std::chrono::milliseconds::max())
    impl_->changed.wait(inner);
  else
    impl_->changed.wait_for(inner, patience);
  inner.release();
}

}  // namespace platform
