// The end of the program on POSIX systems, with work left behind in calls that may never return.
//
// A thread that waits in the kernel for a file system that stopped answering cannot be made to
// return: a FUSE request that its server has taken, for one, is waited for whatever signal comes.
// And a process does not end while one of its threads is in such a call: _exit() ends every other
// thread, but the process stays, and whoever waits for it waits on. So the program runs in a
// process of its own, a child of the process that was started. That one does nothing but wait:
// when the program ends as usual, it ends with the program's status; when the program has to end
// with a thread stuck, the program tells its status first and the started process ends with it at
// once, while the rest of the program, its window gone and its connections closed, goes as soon
// as the kernel lets its last thread go.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/Detached.h"
#include "platform/Process.h"

namespace platform {
namespace detail {

// A blocked call cannot be asked to return here: a signal interrupts only the waits that would
// not hang for long anyway, and leaves FUSE and hard NFS waits as they are.
std::shared_ptr<void> HoldOnThisThread() {
  return nullptr;
}

void ReleaseFromCall(const std::shared_ptr<void>& /*hold*/) {}

}  // namespace detail

namespace {

// The program's end of the pipe to the process that was started; -1 when there is none.
int g_status_pipe = -1;
// The program's process, as the started process forwards signals to it.
volatile sig_atomic_t g_program = 0;

// The signals that ask a program to end, passed on to it. Its own answer decides.
constexpr int kForwarded[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2};

void Forward(int signal_number) {
  if (g_program > 0) ::kill(static_cast<pid_t>(g_program), signal_number);
}

// Ends the started process the way the program ended: by the same signal, without a core file
// of its own (the program has written one where the system keeps them).
[[noreturn]] void EndBySignal(int signal_number) {
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

// The started process, from the fork to its end: the status that the program tells, or else
// the program's own end.
[[noreturn]] void WaitForTheProgram(pid_t program, int status_pipe) {
  g_program = program;
  struct sigaction forward {};
  forward.sa_handler = Forward;
  sigemptyset(&forward.sa_mask);
  for (const int signal_number : kForwarded) ::sigaction(signal_number, &forward, nullptr);

  unsigned char told = 0;
  for (;;) {
    const ssize_t got = ::read(status_pipe, &told, 1);
    if (got == 1) ::_exit(told);
    if (got == 0 || errno != EINTR) break;
  }
  int status = 0;
  while (::waitpid(program, &status, 0) < 0) {
    if (errno != EINTR) ::_exit(EXIT_FAILURE);
  }
  if (WIFSIGNALED(status)) EndBySignal(WTERMSIG(status));
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_FAILURE);
}

// Whether the descriptor is one that someone else may wait on the end of (a pipe, a socket, a
// terminal, an event or timer descriptor), which the program closes before it leaves a thread
// behind. Files and folders stay open: closing one asks its file system to flush it, and that
// file system may be the one that stopped answering. /proc tells the kind without asking it.
bool ClosesBeforeItEnds(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[32];
  const ssize_t length = ::readlink(link, target, sizeof target);
  if (length <= 0) return false;
  const std::string_view kind(target, static_cast<std::size_t>(length));
  for (const std::string_view prefix : {"pipe:", "socket:", "anon_inode:", "/dev/"}) {
    if (kind.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

void CloseConnections(int keep) {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) {
    for (int fd = 0; fd <= STDERR_FILENO; ++fd) ::close(fd);
    return;
  }
  const int own = ::dirfd(folder);
  std::vector<int> found;
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own || fd == keep) continue;
    found.push_back(static_cast<int>(fd));
  }
  ::closedir(folder);
  for (const int fd : found) {
    if (ClosesBeforeItEnds(fd)) ::close(fd);
  }
}

}  // namespace

void PrepareProgramEnd() {
  // The started process must be able to wait for the program, whatever its own parent left it.
  ::signal(SIGCHLD, SIG_DFL);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;  // then the program runs in the started process
  const pid_t parent = ::getpid();
  const pid_t program = ::fork();
  if (program < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return;
  }
  if (program > 0) {
    ::close(ends[1]);
    WaitForTheProgram(program, ends[0]);
  }
  ::close(ends[0]);
  g_status_pipe = ends[1];
  // The program goes when the started process is killed, as it would if it were that process.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(EXIT_FAILURE);
}

int FinishProgram(int status) {
  LeaveNothingBehind();
  if (DetachedWorkUnderWay() == 0) return status;
  // Only the standard streams: flushing every stream would wait for the lock of a file that a
  // stuck thread is reading.
  std::fflush(stdout);
  std::fflush(stderr);
  CloseConnections(g_status_pipe);
  if (g_status_pipe >= 0) {
    const auto told = static_cast<unsigned char>(status);
    while (::write(g_status_pipe, &told, 1) < 0 && errno == EINTR) {
    }
  }
  ::_exit(status);
}

}  // namespace platform
