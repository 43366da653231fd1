#include "FaultFs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A true result has also reaped the child, so its pid must not be signalled or waited for again. A
// child still running makes waitpid return 0, hence false.
bool Exited(int pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

FaultFs::FaultFs(double hang_seconds) : mount_(dir_.File("mount")), state_(dir_.File("state")) {
  std::filesystem::create_directory(mount_);
  std::filesystem::create_directory(state_);
  Start(hang_seconds);
}

void FaultFs::Start(double hang_seconds) {
  const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) {
    why_not_ = "/dev/fuse cannot be opened";
    return;
  }
  ::close(fuse);
  if (::access(kPython, X_OK) != 0) {
    why_not_ = std::string(kPython) + " is missing";
    return;
  }

  const std::string errors = state_ + "/errors";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's output goes to a file so that why_not_ can quote it when the start fails.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::string python = kPython;
  std::string script = SUMVERA_FAULTFS;
  std::string hang = "--hang-seconds";
  std::string seconds = std::to_string(hang_seconds);
  // argv points into the strings above, which must outlive the spawn call; the nullptr ends the
  // list.
  std::array<char*, 7> argv = {python.data(), script.data(),  mount_.data(), state_.data(),
                               hang.data(),   seconds.data(), nullptr};
  pid_t server = 0;
  const int spawned = posix_spawn(&server, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    why_not_ = "python3 could not be started";
    return;
  }
  // Ready when the server says so; gone when it could not mount (it says why on its output).
  for (int i = 0; i < 1000; ++i) {
    if (LogHas("ready")) {
      server_ = server;
      return;
    }
    if (Exited(server)) {
      why_not_ = "the server ended: " + ReadWhole(errors);
      return;
    }
    // 1000 rounds of 10 ms make the 10 s named in the message below.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(server, SIGKILL);
  ::waitpid(server, nullptr, 0);
  ::umount2(mount_.c_str(), MNT_DETACH);
  why_not_ = "the server did not answer within 10 s: " + ReadWhole(errors);
}

FaultFs::~FaultFs() {
  // After a failed start server_ is still -1, and kill(-1, ...) would signal every process this
  // one may signal.
  if (server_ <= 0) return;
  ReleaseHang();  // a read still waiting returns, so that the server can stop
  ::kill(server_, SIGTERM);
  bool gone = false;
  // The server gets about 3 s (300 times 10 ms) to end by itself before SIGKILL.
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = Exited(server_);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!gone) {
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
  }
  // The server unmounts when it stops; a mount left behind by a killed one goes here.
  ::umount2(mount_.c_str(), MNT_DETACH);
}

std::string FaultFs::File(std::string_view name) const {
  return mount_ + "/" + std::string(name);
}

bool FaultFs::LogHas(std::string_view word) const {
  std::ifstream log(state_ + "/log");
  std::string line;
  while (std::getline(log, line)) {
    // Searching backwards from position 0 can match only at the line's start, so a word further
    // along does not count.
    if (line.rfind(word, 0) == 0) return true;
  }
  return false;
}

bool FaultFs::WaitForHang(std::chrono::milliseconds limit) const {
  return WaitForLogLine("hang", limit);
}

bool FaultFs::WaitForHang(std::string_view operation, std::string_view name,
                          std::chrono::milliseconds limit) const {
  return WaitForLogLine("hang " + std::string(operation) + " /" + std::string(name), limit);
}

bool FaultFs::WaitForLogLine(const std::string& start, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The log is looked at before the clock, so even a limit of zero checks it once.
  while (!LogHas(start)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void FaultFs::HangOn(std::string_view operation, std::string_view name) const {
  // Appending keeps the requests made earlier.
  std::ofstream(state_ + "/hangs", std::ios::app)
      << std::string(operation) << " /" << std::string(name) << "\n";
}

void FaultFs::SwapOnSecondOpen(std::string_view name, const std::string& source) const {
  std::ofstream(state_ + "/swaps", std::ios::app)
      << "/" << std::string(name) << "\t" << source << "\n";
}

bool FaultFs::Swapped() const {
  return LogHas("swap ");
}

void FaultFs::ReleaseHang() const {
  std::ofstream(state_ + "/release") << "go\n";
}
