// On Windows: a slim reader/writer lock held exclusively, and the system's condition variable.

#include <windows.h>

#include <algorithm>

#include "platform/Sync.h"

namespace platform {

struct Mutex::Impl {
  SRWLOCK lock = SRWLOCK_INIT;
};

struct ConditionVariable::Impl {
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};

Mutex::Mutex() : impl_(std::make_unique<Impl>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { AcquireSRWLockExclusive(&impl_->lock); }
void Mutex::unlock() { ReleaseSRWLockExclusive(&impl_->lock); }
bool Mutex::try_lock() { return TryAcquireSRWLockExclusive(&impl_->lock) != 0; }

ConditionVariable::ConditionVariable() : impl_(std::make_unique<Impl>()) {}
ConditionVariable::~ConditionVariable() = default;
void ConditionVariable::notify_all() { WakeAllConditionVariable(&impl_->changed); }

void ConditionVariable::WaitOnce(std::unique_lock<Mutex>& lock,
                                 std::chrono::milliseconds patience) {
  // INFINITE is the largest DWORD: any longer finite wait is cut to the longest finite one.
  constexpr auto kLongest = std::chrono::milliseconds(INFINITE - 1);
  const DWORD milliseconds = patience == std::chrono::milliseconds::max()
                                 ? INFINITE
                                 : static_cast<DWORD>(std::min(patience, kLongest).count());
  SleepConditionVariableSRW(&impl_->changed, &lock.mutex()->impl_->lock, milliseconds, 0);
}

}  // namespace platform
