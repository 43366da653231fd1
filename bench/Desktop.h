#pragma once
// The desktop that the benchmarks start for themselves: an X server (Xvfb) for the sides that run
// on a real display, and a session bus, as a user's desktop session has.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// A helper process of the desktop (an X server, a session bus), started for the benchmark and
// ended with it. The process writes one line on its descriptor 3 once it is ready: the line is
// kept, without its end.
class DesktopProcess {
 public:
  explicit DesktopProcess(std::vector<std::string> argv) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    if (posix_spawnp(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    char c = 0;
    pollfd waiting{pipe_ends[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&waiting, 1, 10000) > 0 && ::read(pipe_ends[0], &c, 1) == 1 &&
           c != '\n')
      line_ += c;
    ::close(pipe_ends[0]);
  }
  ~DesktopProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  DesktopProcess(const DesktopProcess&) = delete;
  DesktopProcess& operator=(const DesktopProcess&) = delete;

  // What the process said when it was ready; empty when it did not start.
  const std::string& line() const { return line_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string line_;
};

// An X server of our own, on the first free display (Xvfb tells which).
class VirtualDisplay {
 public:
  VirtualDisplay()
      : server_({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset"}) {}
  // The display's name (":N"), empty when the server did not start.
  std::string name() const { return server_.line().empty() ? "" : ":" + server_.line(); }
  pid_t pid() const { return server_.pid(); }

 private:
  DesktopProcess server_;
};

// A session bus of our own, as a desktop session has one. Without it, Qt's accessibility bridge on
// an X display makes the D-Bus library try to start one at every start of the program (a fork,
// and dbus-launch looked for along the PATH), which no user's desktop does.
class SessionBus {
 public:
  SessionBus() : daemon_({"dbus-daemon", "--session", "--nofork", "--print-address=3"}) {}
  // The bus's address, empty when it did not start.
  const std::string& address() const { return daemon_.line(); }

 private:
  DesktopProcess daemon_;
};

// User plus system CPU seconds that the process `pid` has used so far, or 0 when it is gone.
inline double ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0.0;
  // The command name in parentheses may hold spaces: the fields are counted after its end.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int skipped = 3; skipped <= 13; ++skipped) fields >> field;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace bench
