// The system's own thread (platform/Thread.h says why not MinGW's): _beginthreadex, so that the C
// runtime's own data for the thread is set up and freed with it.

#include <windows.h>

#include <process.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/Thread.h"

namespace platform {
namespace {

using Work = std::function<void()>;

unsigned __stdcall RunWork(void* context) {
  const std::unique_ptr<Work> work(static_cast<Work*>(context));  // the thread's own now
  (*work)();
  return 0;
}

}  // namespace

bool StartDetachedThread(std::function<void()> work) {
  auto owned = std::make_unique<Work>(std::move(work));
  const std::uintptr_t thread = _beginthreadex(nullptr, 0, &RunWork, owned.get(), 0, nullptr);
  if (thread == 0) return false;
  owned.release();  // RunWork frees it
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  return true;
}

}  // namespace platform
