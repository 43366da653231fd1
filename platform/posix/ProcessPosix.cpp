#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

#include "platform/Process.h"

namespace platform {

std::optional<std::string> ExecutablePath() {
  // readlink does not say whether it had to cut the name: a buffer that it fills completely may
  // have been too small, so read again into a larger one.
  for (std::size_t size = 256; size <= 1024 * 1024; size *= 4) {
    std::vector<char> buffer(size);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::string(buffer.data(), static_cast<std::size_t>(length));
  }
  return std::nullopt;
}

std::vector<std::string> CommandLine(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void LowerThisThreadPriority() {
  // On Linux the nice value belongs to each thread: this one alone gives way. Ten steps give it
  // about a tenth of a busy processor beside threads of the usual priority.
  constexpr int kSteps = 10;
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, thread);
  if (now == -1 && errno != 0) return;
  ::setpriority(PRIO_PROCESS, thread, now + kSteps);
}

}  // namespace platform
