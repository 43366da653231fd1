// The window's own work while a file is hashed, piece by piece, on each of Qt's platforms: a turn
// of event handling with nothing waiting (ProcessMessages), a paint of the progress bar at a new
// position (SetPosition, then Update), and the look at the clock that tells whether the window's
// events are due (EventPacer). Each piece is timed in batches, by the wall clock and by the CPU
// time of the window's thread; the medians over the batches are printed per piece, and what they
// come to for a 2 GiB file: 4,096 steps of 512 KiB and 100 positions of the bar.
//
// Without arguments it starts an X server of its own and runs itself once for each platform:
// offscreen; xcb, the window's pixels handed to the X server in shared memory (as Qt does by
// default, and the program with it); xcb with them sent over the connection (QT_XCB_NO_MITSHM=1),
// which spares the paint its wait for the server but makes every larger paint, such as the
// window's first, slower. The X server's CPU time per piece is shown too. With `--here` it measures
// in this process, on the platform that QT_QPA_PLATFORM names.
//
// Environment: SUMVERA_BENCH_BATCHES, the batches per piece (default 15).

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "FileBench.h"
#include "app/EventPacing.h"
#include "app/Unit1.h"
#include "components/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStepsPerFile = 4096;  // 2 GiB in steps of 512 KiB
constexpr int kPositionsPerFile = 100;

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Per-piece costs of one batch, in seconds.
struct Cost {
  double wall = 0.0;
  double cpu = 0.0;
  double server = 0.0;  // the X server's CPU time, when there is one
};

struct Costs {
  std::vector<double> wall;
  std::vector<double> cpu;
  std::vector<double> server;
  void Add(const Cost& cost) {
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
    server.push_back(cost.server);
  }
};

pid_t Server() {
  const char* pid = std::getenv("SUMVERA_BENCH_SERVER_PID");
  return pid != nullptr ? static_cast<pid_t>(std::atoi(pid)) : -1;
}

// Times `pieces` calls of `piece`, back to back, as one batch: the clocks are read around the
// batch alone, so that reading them does not weigh on pieces far shorter than a system call.
template <typename Piece>
Cost TimeBatch(int pieces, Piece piece) {
  const pid_t server = Server();
  const double server_before = server > 0 ? bench::ProcessCpuSeconds(server) : 0.0;
  const double cpu_before = ThreadCpuSeconds();
  const auto start = Clock::now();
  for (int i = 0; i < pieces; ++i) piece(i);
  Cost cost;
  cost.wall = std::chrono::duration<double>(Clock::now() - start).count() / pieces;
  cost.cpu = (ThreadCpuSeconds() - cpu_before) / pieces;
  if (server > 0) cost.server = (bench::ProcessCpuSeconds(server) - server_before) / pieces;
  return cost;
}

// Times `pieces` calls of `piece` one by one, with `pause` between them outside the timing; the X
// server's CPU time is taken over the whole batch, pauses included, since it does its part of a
// piece after the piece has returned.
template <typename Piece>
Cost TimeSpacedBatch(int pieces, std::chrono::microseconds pause, Piece piece) {
  const pid_t server = Server();
  const double server_before = server > 0 ? bench::ProcessCpuSeconds(server) : 0.0;
  Cost cost;
  for (int i = 0; i < pieces; ++i) {
    std::this_thread::sleep_for(pause);
    const double cpu_before = ThreadCpuSeconds();
    const auto start = Clock::now();
    piece(i);
    cost.wall += std::chrono::duration<double>(Clock::now() - start).count();
    cost.cpu += ThreadCpuSeconds() - cpu_before;
  }
  std::this_thread::sleep_for(pause);
  cost.wall /= pieces;
  cost.cpu /= pieces;
  if (server > 0) cost.server = (bench::ProcessCpuSeconds(server) - server_before) / pieces;
  return cost;
}

void PrintPiece(const char* what, const Costs& costs, double scale, const char* unit) {
  std::printf("  %-34s wall %8.2f %s (fastest batch %8.2f), CPU %8.2f %s", what,
              Median(costs.wall) * scale, unit,
              *std::min_element(costs.wall.begin(), costs.wall.end()) * scale,
              Median(costs.cpu) * scale, unit);
  if (Server() > 0) std::printf(", X server CPU %6.2f %s", Median(costs.server) * scale, unit);
  std::printf("\n");
}

int MeasureHere(int argc, char** argv) {
  TApplication application(argc, argv);
  TForm1 form;
  form.Show();
  // Until the window is on the screen and its first paints are done.
  for (const auto until = Clock::now() + std::chrono::milliseconds(500); Clock::now() < until;) {
    ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int batches = std::max(3, std::atoi(std::getenv("SUMVERA_BENCH_BATCHES") != nullptr
                                                ? std::getenv("SUMVERA_BENCH_BATCHES")
                                                : "15"));
  Costs turns;
  Costs paints;
  Costs looks;
  EventPacer pacer;
  for (int batch = 0; batch < batches; ++batch) {
    // Turns come back to back, as steps do from the page cache (a step is under a millisecond).
    turns.Add(TimeBatch(kStepsPerFile, [](int) { ProcessMessages(); }));
    // A hashing moves the bar every few tens of milliseconds: the X server and Qt's helper
    // threads are idle again by the next paint. Here, 5 ms between paints.
    form.ProgressBar1.SetPosition(0);
    form.ProgressBar1.Update();
    paints.Add(TimeSpacedBatch(kPositionsPerFile, std::chrono::microseconds(5000), [&form](int i) {
      form.ProgressBar1.SetPosition(i + 1);
      form.ProgressBar1.Update();
    }));
    looks.Add(TimeBatch(kStepsPerFile, [&pacer](int) {
      if (pacer.Due()) pacer.TurnBegins();
    }));
  }
  PrintPiece("turn of event handling", turns, 1e6, "us");
  PrintPiece("paint of the bar at a new position", paints, 1e3, "ms");
  PrintPiece("look at the clock (EventPacer)", looks, 1e9, "ns");
  const double turn = Median(turns.wall);
  const double paint = Median(paints.wall);
  const double turns_per_second = 1.0 / std::chrono::duration<double>(kEventInterval).count();
  std::printf(
      "  per 2 GiB file: %d paints %.1f ms; events at every step (%d turns) %.1f ms, or once per "
      "%lld ms (%.0f turns per second of hashing) %.1f ms per second of hashing plus %.2f ms of "
      "looks at the clock\n",
      kPositionsPerFile, paint * kPositionsPerFile * 1e3, kStepsPerFile, turn * kStepsPerFile * 1e3,
      static_cast<long long>(kEventInterval.count()), turns_per_second,
      turn * turns_per_second * 1e3, Median(looks.wall) * kStepsPerFile * 1e3);
  std::fflush(stdout);
  return 0;
}

// Runs this program with `--here`, its environment changed by `changes`, and waits for it.
bool RunHere(const char* self, const std::map<std::string, std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (changes.count(text.substr(0, text.find('='))) == 0) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) entries.push_back(name + "=" + value);
  std::vector<char*> pointers;
  for (std::string& entry : entries) pointers.push_back(entry.data());
  pointers.push_back(nullptr);
  std::string program = self;
  std::string here = "--here";
  char* arguments[] = {program.data(), here.data(), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, self, nullptr, nullptr, arguments, pointers.data()) != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--here") return MeasureHere(argc, argv);

  std::printf("offscreen:\n");
  std::fflush(stdout);
  if (!RunHere(argv[0], {{"QT_QPA_PLATFORM", "offscreen"}})) return 1;
  const bench::VirtualDisplay display;
  if (display.name().empty()) {
    std::printf("no X server could be started (is Xvfb installed?): xcb is left out\n");
    return 0;
  }
  const std::map<std::string, std::string> xcb = {
      {"QT_QPA_PLATFORM", "xcb"},
      {"DISPLAY", display.name()},
      {"SUMVERA_BENCH_SERVER_PID", std::to_string(display.pid())}};
  std::printf("xcb, pixels in shared memory (Qt's default, and the program's):\n");
  std::fflush(stdout);
  if (!RunHere(argv[0], xcb)) return 1;
  std::printf("xcb, pixels sent over the connection (QT_XCB_NO_MITSHM=1):\n");
  std::fflush(stdout);
  std::map<std::string, std::string> over_the_connection = xcb;
  over_the_connection["QT_XCB_NO_MITSHM"] = "1";
  if (!RunHere(argv[0], over_the_connection)) return 1;
  return 0;
}
