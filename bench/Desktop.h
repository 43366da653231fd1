#pragma once
// The desktop that the benchmarks start for themselves: an X server (Xvfb) for the sides that run
// on a real display, and a session bus, as a user's desktop session has.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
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

// Tells when a top-level window is first mapped on an X server after Arm(): the moment a window
// shows, as far as the server can tell. Without a window manager every top-level window is a child
// of the root window. Wine maps its windows as ones that bypass a window manager when it draws
// their frames itself, so a window counts by its size instead: the helper windows that toolkits
// map (1 by 1, or a few pixels) are far smaller than any program's window.
class MapWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit MapWatch(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(connection_) != 0) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    watcher_ = std::thread([this] { Watch(); });
  }
  ~MapWatch() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    xcb_disconnect(connection_);
  }
  MapWatch(const MapWatch&) = delete;
  MapWatch& operator=(const MapWatch&) = delete;

  bool usable() const { return watcher_.joinable(); }
  // Forgets earlier maps: the next one counts.
  void Arm() {
    const std::lock_guard lock(mutex_);
    first_map_.reset();
  }
  // When a window was first mapped since Arm(), if one was.
  std::optional<Clock::time_point> FirstMap() {
    const std::lock_guard lock(mutex_);
    return first_map_;
  }

 private:
  void Watch() {
    pollfd server{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (!stop_) {
      if (::poll(&server, 1, 50) <= 0) continue;
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        switch (event->response_type & 0x7f) {
          case XCB_CREATE_NOTIFY: {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            sizes_[created->window] = {created->width, created->height};
            break;
          }
          case XCB_CONFIGURE_NOTIFY: {
            const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            sizes_[configured->window] = {configured->width, configured->height};
            break;
          }
          case XCB_MAP_NOTIFY: {
            const auto size = sizes_[reinterpret_cast<xcb_map_notify_event_t*>(event)->window];
            const std::lock_guard lock(mutex_);
            if (!first_map_ && IsWindowSized(size)) first_map_ = Clock::now();
            break;
          }
          default:
            break;
        }
        std::free(event);
      }
      if (xcb_connection_has_error(connection_) != 0) return;
    }
  }

  static bool IsWindowSized(std::pair<int, int> size) {
    return size.first >= 100 && size.second >= 100;
  }

  xcb_connection_t* connection_;
  std::map<xcb_window_t, std::pair<int, int>> sizes_;  // of the root's children, by the watcher
  std::thread watcher_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::optional<Clock::time_point> first_map_;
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

// User plus system CPU seconds that the threads of process `pid` have used so far, from /proc, or
// 0 when it is gone.
inline double OwnCpuSeconds(pid_t pid) {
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

// The same for a process and every process below it that is still running: the program
// runs its window in a child of the process that was started, and the child is not reaped before
// it ends.
inline double ProcessCpuSeconds(pid_t pid) {
  double seconds = OwnCpuSeconds(pid);
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  for (pid_t child = 0; children >> child;) seconds += ProcessCpuSeconds(child);
  return seconds;
}

// The most memory that any one of the process and its descendants has held resident so far
// (VmHWM), in MiB; 0 when the system does not say. The program's window runs in a child of the
// process started (the parent waits to end it with the program), and its reader and verifier in
// further ones: the largest is the window's.
inline double PeakResidentMiB(pid_t pid) {
  double peak = 0.0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) peak = std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  for (pid_t child = 0; children >> child;) peak = std::max(peak, PeakResidentMiB(child));
  return peak;
}

}  // namespace bench
