// Another program on POSIX: started with posix_spawn (no shell), its input a socket, so that a
// write after it has ended fails with EPIPE instead of raising SIGPIPE in this program; its
// standard output and status channel (descriptor 3) drained by a thread of their own, which also
// reaps it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ChildProcess.h"
#include "platform/Sync.h"
#include "platform/posix/Descriptor.h"

extern char** environ;

namespace platform {
namespace {

using posix::UniqueDescriptor;

// The descriptor under which the program finds its status channel.
constexpr int kStatusDescriptor = 3;

// What the draining thread shares with the owner, who may go before it.
struct Outputs {
  Mutex mutex;
  ConditionVariable changed;
  bool done = false;  // both outputs read to their ends and the program reaped
  std::string output;
  std::string status;
};

void Append(std::string& to, const char* data, std::size_t size, std::size_t limit) {
  if (to.size() < limit) to.append(data, std::min(size, limit - to.size()));
}

// Reads both outputs until each has ended, then reaps the program.
void Drain(pid_t child, UniqueDescriptor output, UniqueDescriptor status,
           const std::shared_ptr<Outputs>& outputs, std::size_t output_limit,
           std::size_t status_limit) {
  std::string out_bytes;
  std::string status_bytes;
  char buffer[64 * 1024];
  while (output || status) {
    pollfd watched[2];
    nfds_t count = 0;
    if (output) watched[count++] = {output.get(), POLLIN, 0};
    if (status) watched[count++] = {status.get(), POLLIN, 0};
    if (::poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      const bool is_output = watched[i].fd == output.get();
      const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        (is_output ? output : status).Reset();
        continue;
      }
      const auto size = static_cast<std::size_t>(got);
      if (is_output) {
        Append(out_bytes, buffer, size, output_limit);
      } else {
        Append(status_bytes, buffer, size, status_limit);
      }
    }
  }
  // Waited for without reaping, and reaped under the lock: the owner sends its kill under the
  // same lock, so that it can never reach another process that got the number meanwhile.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  {
    const std::lock_guard<Mutex> lock(outputs->mutex);
    ::waitpid(child, nullptr, WNOHANG);
    outputs->output = std::move(out_bytes);
    outputs->status = std::move(status_bytes);
    outputs->done = true;
  }
  outputs->changed.notify_all();
}

class PosixChildProcess final : public ChildProcess {
 public:
  PosixChildProcess(pid_t child, UniqueDescriptor input, std::shared_ptr<Outputs> outputs,
                    std::thread drain)
      : child_(child), input_(std::move(input)), outputs_(std::move(outputs)) {
    // The thread owns what it shares; a program that the kernel holds in a call keeps it, and
    // it, without holding this object up.
    drain.detach();
  }

  ~PosixChildProcess() override {
    Kill();
    input_.Reset();
  }

  void Kill() override {
    const std::lock_guard<Mutex> lock(outputs_->mutex);
    if (!outputs_->done) ::kill(child_, SIGKILL);
  }

  bool Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0 && input_) {
      const ssize_t sent = ::send(input_.get(), bytes, size, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        input_.Reset();
        return false;
      }
      bytes += sent;
      size -= static_cast<std::size_t>(sent);
    }
    return size == 0;
  }

  void CloseInput() override { input_.Reset(); }

  bool Wait(std::chrono::milliseconds patience) override {
    std::unique_lock<Mutex> lock(outputs_->mutex);
    return outputs_->changed.wait_for(lock, patience, [this] { return outputs_->done; });
  }

  std::string TakeOutput() override {
    const std::lock_guard<Mutex> lock(outputs_->mutex);
    return std::move(outputs_->output);
  }

  std::string TakeStatus() override {
    const std::lock_guard<Mutex> lock(outputs_->mutex);
    return std::move(outputs_->status);
  }

 private:
  pid_t child_;
  UniqueDescriptor input_;
  std::shared_ptr<Outputs> outputs_;
};

// A pipe whose two ends are closed on exec; none when it cannot be made.
bool MakePipe(UniqueDescriptor& read_end, UniqueDescriptor& write_end) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  read_end.Reset(ends[0]);
  write_end.Reset(ends[1]);
  return true;
}

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  bool made = posix_spawn_file_actions_init(&actions) == 0;
  ~SpawnActions() {
    if (made) posix_spawn_file_actions_destroy(&actions);
  }
};

}  // namespace

std::unique_ptr<ChildProcess> StartChildProcess(const ChildProcessSpec& spec) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
  UniqueDescriptor input(sockets[0]);
  UniqueDescriptor child_input(sockets[1]);
  // The program reads its input; nothing goes the other way.
  ::shutdown(input.get(), SHUT_RD);
  UniqueDescriptor output_read, output_write, status_read, status_write;
  if (!MakePipe(output_read, output_write)) return nullptr;
  if (!spec.status_option.empty() && !MakePipe(status_read, status_write)) return nullptr;

  std::vector<std::string> words{spec.program};
  if (!spec.status_option.empty()) {
    words.push_back(spec.status_option);
    words.push_back(std::to_string(kStatusDescriptor));
  }
  words.insert(words.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  SpawnActions spawn;
  if (!spawn.made) return nullptr;
  posix_spawn_file_actions_t* actions = &spawn.actions;
  // dup2 clears close-on-exec on the copy, even onto its own number.
  bool ready = posix_spawn_file_actions_adddup2(actions, child_input.get(), 0) == 0 &&
               posix_spawn_file_actions_adddup2(actions, output_write.get(), 1) == 0 &&
               posix_spawn_file_actions_addopen(actions, 2, "/dev/null", O_WRONLY, 0) == 0;
  if (ready && status_write)
    ready = posix_spawn_file_actions_adddup2(actions, status_write.get(), kStatusDescriptor) == 0;
  // Nothing else of this program's is the other's, whatever was opened without close-on-exec.
  if (ready) ready = posix_spawn_file_actions_addclosefrom_np(actions, kStatusDescriptor + 1) == 0;
  if (!ready) return nullptr;

  pid_t child = 0;
  if (::posix_spawn(&child, spec.program.c_str(), actions, nullptr, argv.data(), environ) != 0)
    return nullptr;
  child_input.Reset();
  output_write.Reset();
  status_write.Reset();

  auto outputs = std::make_shared<Outputs>();
  std::thread drain;
  try {
    drain = std::thread(Drain, child, std::move(output_read), std::move(status_read), outputs,
                        spec.output_limit, spec.status_limit);
  } catch (...) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return nullptr;
  }
  return std::make_unique<PosixChildProcess>(child, std::move(input), std::move(outputs),
                                             std::move(drain));
}

}  // namespace platform
