// The end of a program that has left work behind (platform/Detached.h) on POSIX: the process that
// was started ends with the program's status, or by the signal that ended it, and at once even
// while a thread of the program is stuck in the kernel on a file system that stopped answering.
// The program is tests/core/programs/EndProbe.cpp.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FaultFs.h"
#include "TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The probe, started with its standard output on a pipe.
class Probe {
 public:
  explicit Probe(std::vector<std::string> arguments) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    output_ = ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    arguments.insert(arguments.begin(), SUMVERA_END_PROBE);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, SUMVERA_END_PROBE, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
  }
  ~Probe() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  pid_t pid() const { return pid_; }

  // The next line that the probe wrote, without its line feed.
  std::string ReadLine() {
    std::string line;
    char c = 0;
    while (::read(output_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }

  // The id of the program's own process, as the probe wrote it.
  pid_t ProgramPid() {
    const std::string line = ReadLine();
    return line.empty() ? -1 : static_cast<pid_t>(std::stol(line));
  }

  // Whether the probe's output reached its end (everyone holding it has closed it) within `limit`.
  bool OutputEndsWithin(milliseconds limit) {
    const auto until = Clock::now() + limit;
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
    char c = 0;
    while (Clock::now() < until) {
      const ssize_t got = ::read(output_, &c, 1);
      if (got == 0) return true;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
  }

  // The wait status of the started process, once it has ended within `limit`.
  std::optional<int> EndWithin(milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return status_ = status;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::optional<int> status_;
};

// Whether the process `pid` has ended (gone, or a zombie that nobody has collected yet).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  if (!(stat >> id >> name >> state)) return true;
  return state == "Z" || state == "X";
}

// Whether `condition` holds within `limit`.
template <typename Condition>
bool Within(milliseconds limit, Condition condition) {
  const auto until = Clock::now() + limit;
  while (!condition() && Clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  return condition();
}

// The id that the echo child in mode "deaf PATH" writes to PATH, once it has; -1 if it never does.
pid_t ChildId(const std::string& path) {
  std::string text;
  Within(milliseconds(10000), [&] {
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !text.empty() && text.back() == '\n';
  });
  return text.empty() || text.back() != '\n' ? -1 : static_cast<pid_t>(std::stol(text));
}

TEST(ProgramEndTest, TheStartedProcessEndsWithTheProgramsStatus) {
  for (const int status : {0, 3, 77}) {
    Probe probe({"status", std::to_string(status)});
    ASSERT_GT(probe.pid(), 0);
    const pid_t program = probe.ProgramPid();
    EXPECT_NE(program, probe.pid()) << "the program runs in a process of its own";
    const auto ended = probe.EndWithin(milliseconds(5000));
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(*ended));
    EXPECT_EQ(WEXITSTATUS(*ended), status);
  }
}

TEST(ProgramEndTest, AProgramEndedByASignalEndsTheStartedProcessByTheSameSignal) {
  Probe probe({"raise"});
  const auto ended = probe.EndWithin(milliseconds(5000));
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFSIGNALED(*ended));
  EXPECT_EQ(WTERMSIG(*ended), SIGTERM);
}

TEST(ProgramEndTest, SignalsToTheStartedProcessReachTheProgram) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    Probe probe({"pause"});
    const pid_t program = probe.ProgramPid();
    ASSERT_GT(program, 0);
    ::kill(probe.pid(), signal_number);
    const auto ended = probe.EndWithin(milliseconds(5000));
    ASSERT_TRUE(ended) << "signal " << signal_number;
    ASSERT_TRUE(WIFSIGNALED(*ended));
    EXPECT_EQ(WTERMSIG(*ended), signal_number);
    EXPECT_TRUE(Ended(program));
  }
}

TEST(ProgramEndTest, TheProgramGoesWhenTheStartedProcessIsKilled) {
  Probe probe({"pause"});
  const pid_t program = probe.ProgramPid();
  ASSERT_GT(program, 0);
  ::kill(probe.pid(), SIGKILL);
  ASSERT_TRUE(probe.EndWithin(milliseconds(5000)));
  const auto until = Clock::now() + milliseconds(2000);
  while (!Ended(program) && Clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_TRUE(Ended(program));
}

TEST(ProgramEndTest, AProgramThatLeavesAVerifierBehindEndsItAndRemovesItsFiles) {
  // The child ignores SIGTERM; its object is held by work that the end walks away from, which
  // runs no destructor.
  const TempDir dir;
  Probe probe({"child", "4", SUMVERA_ECHO_CHILD, BytesOf(dir.path())});
  ASSERT_GT(probe.ProgramPid(), 0);
  const std::string copy = probe.ReadLine();
  ASSERT_FALSE(copy.empty());
  const pid_t child = ChildId(dir.File("child"));
  ASSERT_GT(child, 0);
  const auto ended = probe.EndWithin(milliseconds(10000));
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(*ended));
  EXPECT_EQ(WEXITSTATUS(*ended), 4);
  EXPECT_TRUE(Within(milliseconds(2000), [&] { return Ended(child); }))
      << "the child " << child << " outlived the program";
  EXPECT_FALSE(std::filesystem::exists(copy)) << copy << " was left behind";
}

TEST(ProgramEndTest, AVerifierGoesWhenTheProgramIsKilled) {
  // Killed, the program runs nothing of its own at its end: the kernel ends the child.
  const TempDir dir;
  Probe probe({"child-pause", "0", SUMVERA_ECHO_CHILD, BytesOf(dir.path())});
  const pid_t program = probe.ProgramPid();
  ASSERT_GT(program, 0);
  const std::string copy = probe.ReadLine();
  ASSERT_FALSE(copy.empty());
  // A killed program removes nothing: its copy is the test's to remove.
  const struct RemoveCopy {
    std::string path;
    ~RemoveCopy() { ::unlink(path.c_str()); }
  } remove_copy{copy};
  const pid_t child = ChildId(dir.File("child"));
  ASSERT_GT(child, 0);
  EXPECT_FALSE(Ended(child));
  ::kill(program, SIGKILL);
  EXPECT_TRUE(Within(milliseconds(2000), [&] { return Ended(child); }))
      << "the child " << child << " outlived the killed program";
  EXPECT_TRUE(probe.EndWithin(milliseconds(5000)));
}

TEST(ProgramEndTest, AProgramWithAThreadStuckOnAHangingMediumEndsAtOnce) {
  const FaultFs faults;
  SKIP_UNLESS_MOUNTED(faults);
  const std::string file = faults.File("plain/a.bin");
  std::ofstream(file) << "abc";
  faults.HangOn("getattr", "plain/a.bin");
  Probe probe({"stuck", "5", file});
  ASSERT_TRUE(faults.WaitForHang(milliseconds(5000)));
  const auto start = Clock::now();
  const auto ended = probe.EndWithin(milliseconds(10000));
  ASSERT_TRUE(ended) << "the started process waited for the stuck thread";
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
  ASSERT_TRUE(WIFEXITED(*ended));
  EXPECT_EQ(WEXITSTATUS(*ended), 5);
  // Whoever reads the program's output is not kept waiting by the part left behind either.
  EXPECT_TRUE(probe.OutputEndsWithin(milliseconds(1000)));
}

}  // namespace
