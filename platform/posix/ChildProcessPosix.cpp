// Another program on POSIX: started without a shell by a thread of its own, which then drains its
// standard output and status channel (descriptor 3) and reaps it. Its input is a socket, so that a
// write after it has ended fails with EPIPE instead of raising SIGPIPE in this program.
//
// The program must not outlive this one, however this one ends: killed, or ended by FinishProgram
// while a thread of it is stuck, without the destructors that would kill it. So the child asks the
// kernel for SIGKILL when the thread that started it ends (PR_SET_PDEATHSIG, set between its start
// and its exec, which posix_spawn has no way to do; it is started as posix_spawn starts one, in
// this process's memory until the exec), and that thread lives exactly as long as the program it
// started: it is the one that reaps it. Every program still running is also on a list that the
// program's end kills at once (EndEveryChildProcess).

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Sync.h"
#include "platform/posix/Descriptor.h"

extern char** environ;

namespace platform {
namespace {

using posix::UniqueDescriptor;

// The descriptor under which the program finds its status channel.
constexpr int kStatusDescriptor = 3;
// Where the child's descriptors are moved before they take their places: above every place.
constexpr int kAboveThePlaces = kStatusDescriptor + 1;

// The programs started and not yet reaped. A program leaves the list under its lock as it is
// reaped, and is killed only under it, so that a kill never reaches another process that got the
// number since. Never destroyed: a reaper may outlive main's return.
struct LiveChildren {
  std::mutex mutex;
  std::set<pid_t> pids;
};

LiveChildren& Live() {
  static LiveChildren* const live = new LiveChildren();
  return *live;
}

// What the draining thread shares with the owner, who may go before it.
struct Outputs {
  Mutex mutex;
  ConditionVariable changed;
  bool done = false;  // both outputs read to their ends and the program reaped
  std::string output;
  std::string status;
};

// The outcome of the start, told by the starting thread to the caller.
struct Started {
  Mutex mutex;
  ConditionVariable told;
  bool known = false;
  pid_t child = -1;  // -1: not started
};

// Everything the child needs, made before it is started: after that only async-signal-safe
// calls, in the child, which shares this process's memory until its exec.
struct Launch {
  std::string program;
  std::vector<std::string> words;
  std::vector<char*> argv;
  UniqueDescriptor input;         // the child's standard input
  UniqueDescriptor output;        // its standard output
  UniqueDescriptor status;        // its status channel, when there is one
  UniqueDescriptor discard;       // /dev/null, its error output
  int highest_descriptor = 1024;  // for marking the rest close-on-exec without close_range
  pid_t parent = 0;
  int exec_error = 0;  // written by the child when its exec failed
  std::vector<unsigned char> child_stack = std::vector<unsigned char>(std::size_t{256} << 10);
};

void Append(std::string& to, const char* data, std::size_t size, std::size_t limit) {
  if (to.size() < limit) to.append(data, std::min(size, limit - to.size()));
}

void MarkCloseOnExecFrom(int first, int highest) {
  if (::syscall(SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = first; fd <= highest; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The child, from its start to its exec, on a stack of its own in this process's memory (as
// posix_spawn's child runs): no instrumentation, which would mark that stack's shadow for a frame
// that never returns.
__attribute__((no_sanitize_address)) int BecomeTheProgram(void* context) {
  Launch& launch = *static_cast<Launch*>(context);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The thread that started it may have ended before the request was made.
  if (::getppid() != launch.parent) ::_exit(127);
  // Each source is first moved above the places, so that no place taken overwrites a source.
  const int sources[] = {launch.input.get(), launch.output.get(), launch.discard.get(),
                         launch.status ? launch.status.get() : -1};
  int moved[4];
  for (int place = 0; place < 4; ++place) {
    moved[place] =
        sources[place] < 0 ? -1 : ::fcntl(sources[place], F_DUPFD_CLOEXEC, kAboveThePlaces);
    if (sources[place] >= 0 && moved[place] < 0) ::_exit(127);
  }
  for (int place = 0; place < 4; ++place) {
    if (moved[place] >= 0 && ::dup2(moved[place], place) < 0) ::_exit(127);
  }
  // Nothing else of this program's is the other's, whatever was opened without close-on-exec.
  MarkCloseOnExecFrom(launch.status ? kStatusDescriptor + 1 : kStatusDescriptor,
                      launch.highest_descriptor);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(launch.program.c_str(), launch.argv.data(), environ);
  launch.exec_error = errno;
  ::_exit(127);
}

// Starts the program; its id, or -1 when it could not be started. The calling thread waits
// until the child has exec'd or failed to (CLONE_VFORK), and no page of this process is copied
// (CLONE_VM). The program is on the list of live children from the moment it exists.
pid_t StartProgram(Launch& launch) {
  launch.parent = ::getpid();
  // No handler of this program's may run in the child, which shares its memory: every signal
  // waits until the exec, which the child asks for with an empty mask.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t child = -1;
  {
    const std::lock_guard lock(Live().mutex);
    unsigned char* top = launch.child_stack.data() + launch.child_stack.size();
    top -= reinterpret_cast<std::uintptr_t>(top) % 16;
    child = ::clone(BecomeTheProgram, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
    if (child > 0) Live().pids.insert(child);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (child < 0) return -1;
  if (launch.exec_error == 0) return child;
  // The exec failed: the child has ended.
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  const std::lock_guard lock(Live().mutex);
  Live().pids.erase(child);
  return -1;
}

// Reads both outputs until each has ended.
void DrainOutputs(UniqueDescriptor output, UniqueDescriptor status, std::string& out_bytes,
                  std::string& status_bytes, std::size_t output_limit, std::size_t status_limit) {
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
}

// The thread of one program: starts it, tells the caller, drains its outputs and reaps it. It
// ends only once the program has: the kernel's SIGKILL for the child comes with this thread's
// end, so the thread must not end before.
void RunProgram(std::shared_ptr<Launch> launch, UniqueDescriptor output_read,
                UniqueDescriptor status_read, std::shared_ptr<Started> started,
                std::shared_ptr<Outputs> outputs, std::size_t output_limit,
                std::size_t status_limit) {
  const pid_t child = StartProgram(*launch);
  // The child's ends are the child's now: once it closes them, the reads here see the end.
  launch.reset();
  {
    const std::lock_guard<Mutex> lock(started->mutex);
    started->child = child;
    started->known = true;
  }
  started->told.notify_all();
  if (child < 0) return;

  std::string out_bytes;
  std::string status_bytes;
  DrainOutputs(std::move(output_read), std::move(status_read), out_bytes, status_bytes,
               output_limit, status_limit);
  // Waited for without reaping, and reaped under both locks: the owner and the program's end
  // send their kills under one of them.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  {
    const std::lock_guard<Mutex> lock(outputs->mutex);
    {
      const std::lock_guard live(Live().mutex);
      Live().pids.erase(child);
      ::waitpid(child, nullptr, WNOHANG);
    }
    outputs->output = std::move(out_bytes);
    outputs->status = std::move(status_bytes);
    outputs->done = true;
  }
  outputs->changed.notify_all();
}

class PosixChildProcess final : public ChildProcess {
 public:
  PosixChildProcess(pid_t child, UniqueDescriptor input, std::shared_ptr<Outputs> outputs)
      : child_(child), input_(std::move(input)), outputs_(std::move(outputs)) {}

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

}  // namespace

std::unique_ptr<ChildProcess> StartChildProcess(const ChildProcessSpec& spec) {
  if (spec.program.empty()) return nullptr;
  auto launch = std::make_shared<Launch>();
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return nullptr;
  UniqueDescriptor input(sockets[0]);
  launch->input.Reset(sockets[1]);
  // The program reads its input; nothing goes the other way.
  ::shutdown(input.get(), SHUT_RD);
  UniqueDescriptor output_read, status_read;
  if (!MakePipe(output_read, launch->output)) return nullptr;
  if (!spec.status_option.empty() && !MakePipe(status_read, launch->status)) return nullptr;
  launch->discard.Reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!launch->discard) return nullptr;
  const long open_max = ::sysconf(_SC_OPEN_MAX);
  if (open_max > 0) launch->highest_descriptor = static_cast<int>(std::min(open_max, 1L << 20));

  launch->program = spec.program;
  launch->words.push_back(spec.program);
  if (!spec.status_option.empty()) {
    launch->words.push_back(spec.status_option);
    launch->words.push_back(std::to_string(kStatusDescriptor));
  }
  launch->words.insert(launch->words.end(), spec.arguments.begin(), spec.arguments.end());
  for (std::string& word : launch->words) launch->argv.push_back(word.data());
  launch->argv.push_back(nullptr);

  auto started = std::make_shared<Started>();
  auto outputs = std::make_shared<Outputs>();
  try {
    std::thread(RunProgram, launch, std::move(output_read), std::move(status_read), started,
                outputs, spec.output_limit, spec.status_limit)
        .detach();
  } catch (...) {
    return nullptr;
  }
  launch.reset();
  pid_t child = -1;
  {
    std::unique_lock<Mutex> lock(started->mutex);
    started->told.wait(lock, [&started] { return started->known; });
    child = started->child;
  }
  if (child < 0) return nullptr;
  return std::make_unique<PosixChildProcess>(child, std::move(input), std::move(outputs));
}

void EndEveryChildProcess() {
  const std::lock_guard lock(Live().mutex);
  for (const pid_t child : Live().pids) ::kill(child, SIGKILL);
}

}  // namespace platform
