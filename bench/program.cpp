// The whole program as a user starts it, against coreutils' md5sum in the same run: `sumvera FILE`
// over a 2 GiB file, on Qt's offscreen platform and on a real X server (an Xvfb that this
// benchmark starts for itself, reached through Qt's xcb platform), in a session with a bus of its
// own as a desktop has, timed from the moment the process is started until the file is closed
// after its last read. md5sum is timed from its start to its end. The sides take turns: every round
// runs each of them once, in an order that rotates from round to round, so that a machine that is
// busy for a while weighs on all of them alike. The file is held in the page cache ("cached"
// rounds) or evicted from it before every run
// ("evicted" rounds).
//
// Every run is printed as it ends. At the end come the medians, the ratios of md5sum's median
// time to each side's (above 1.00 means ours is faster), the median of the per-round ratios, and
// the runs whose ratio to md5sum's median fell short of the target (kTargetRatio, or
// kWineTargetRatio for the Windows program; cached only). The CPU time of the program and of the X
// server during each run is shown beside it, so that the window's own work can be told from the
// hashing's, and the program's peak resident memory (the largest VmHWM among its processes as the
// run ends: the window's, under Wine the Windows program's, whose process wine's is).
//
// The end of our hashing is seen from outside through inotify: the program opens the file a fixed
// number of times per analysis (the version reader, and either its MD5's head start, which the
// hashing takes over, or the hashing itself), and the hashing's close comes last. A first run on
// each platform counts the closes; the timed runs wait for that many. Each run shows the time from
// process start to the first open of the file ("first open": the head start's when it has begun
// before the window took the file over, as under Wine), from there to the end ("then"), and from
// the last open to the end ("last open on"), beside the moment the window showed.
//
// Environment: SUMVERA_BENCH_DIR, the folder for the file (default: the temporary folder);
// SUMVERA_BENCH_MIB, the size of the file in MiB (default 2048); SUMVERA_BENCH_ROUNDS, the rounds
// of each kind (default 5); SUMVERA_BENCH_CACHE, "cached", "evicted" or "both" (default both);
// SUMVERA_BENCH_PLATFORMS, the program's platforms, comma-separated (default
// "offscreen,xcb,wine"): "wine" is the Windows program (SUMVERA_BENCH_WINDOWS_EXE, default
// build-windows/dist/sumvera.exe in the source tree, built by scripts/build-windows.sh) under Wine
// on the same X server, in the Windows tests' prefix with a wineserver kept running, as a user's
// desktop has one; it is left out, saying why, when Wine or the program is missing;
// SUMVERA_BENCH_SESSION_BUS=0, no session bus for the program (by default the benchmark starts
// one, as a user's desktop session has);
// SUMVERA_BENCH_BASELINE, another build of the program (an earlier one, say), run on the same
// platforms as further sides, so that a change is measured against its baseline in one run.
// SUMVERA_BENCH_WINDOWS_BASELINE, likewise another build of the Windows program, for the wine side.
// SUMVERA_BENCH_WINE_DESKTOP, "ended" (default) or "kept": by default every run of the Windows
// program starts after Wine's desktop process of the last one has ended, as for a user with no
// other Windows program open; "kept" keeps one running throughout (Wine's notepad, left open), as
// for a user with another one open, or on Windows itself, whose desktop is always there.
// On Wine, two reference windows take their turns beside the program: a bare window of the
// program's size (bench/windows/window_floor.cpp, SUMVERA_BENCH_WINDOW_FLOOR_EXE, default
// build-windows/bench/windows/sumvera_window_floor.exe, built by scripts/build-windows.sh), alone
// and beside a core kept busy from its first moment, as the hashing keeps one. Each is timed from
// its start until its window shows, and the program's window is read against theirs: what any
// window costs on the same machine at the same moment, and what the program adds.
// SUMVERA_BENCH_HASH, "md5" (default), "sha1", "sha256" or "sha512": the hash whose digest the
// program is to check. For a SHA hash the digest is in a companion checksum file beside the file,
// so that the program computes that hash beside MD5 in one reading; the reference is coreutils'
// tool of that hash (sha256sum, ...), and each program side also runs on the same file under
// another name in a folder without checksum files ("md5/..."), for the ratio of the SHA run to the
// program's own MD5-only run.
// SUMVERA_BENCH_SIGNED=1 (an MD5 run): a detached OpenPGP signature (Ed25519, made for the run
// in a GnuPG home of its own, which the program is given as GNUPGHOME) lies beside the file, so
// that the program feeds the hashing's blocks to gpgv as it reads them; each program side also
// runs on the same file under another name in a folder without it ("md5/..."), for the ratio of
// the signed run to the unsigned one. Both open and close the file alike: it is read once. gpgv
// alone on the file by its name is a further reference: the best that a signed run can come to.
// SUMVERA_MD5_KERNEL is passed on to the program, "scalar" when it is not set: the reference
// md5sum has no vector kernel either.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Desktop.h"
#include "FileBench.h"

namespace {

using Clock = std::chrono::steady_clock;

// The ratios to md5sum (cached) that the whole program is to reach: natively on every platform,
// and the Windows program under Wine.
constexpr double kTargetRatio = 1.12;
constexpr double kWineTargetRatio = 1.0;
// With a SHA digest to check, against the SHA tool of coreutils; and against the program's own
// MD5-only run of the same file.
constexpr double kSha256TargetRatio = 3.0;
constexpr double kSha512TargetRatio = 1.5;
constexpr double kSha1TargetRatio = 1.1;
constexpr double kShaToMd5OnlyTargetRatio = 0.90;
// With the file's signature checked in the same reading, against the run without it.
constexpr double kSignedToUnsignedTargetRatio = 0.90;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Watches the file for opens and closes after reading.
class FileWatch {
 public:
  explicit FileWatch(const std::string& path) : fd_(::inotify_init1(IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0)
      throw std::runtime_error("inotify is not available");
  }
  ~FileWatch() { ::close(fd_); }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  struct Events {
    int opens = 0;
    int closes = 0;
    Clock::time_point first_open{};
    Clock::time_point last_open{};
  };
  // Adds the events that arrive within `patience` to `events`; false when none came.
  bool Collect(Events& events, std::chrono::milliseconds patience) {
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(patience.count())) <= 0) return false;
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & IN_OPEN) != 0) {
        events.last_open = Clock::now();
        if (events.opens++ == 0) events.first_open = events.last_open;
      }
      if ((event->mask & IN_CLOSE_NOWRITE) != 0) ++events.closes;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return true;
  }

 private:
  int fd_;
};

void Stop(pid_t program) {
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
}

// A process that runs until this goes.
struct ProcessHolder {
  explicit ProcessHolder(pid_t process) : pid(process) {}
  ~ProcessHolder() {
    if (pid > 0) Stop(pid);
  }
  ProcessHolder(const ProcessHolder&) = delete;
  ProcessHolder& operator=(const ProcessHolder&) = delete;
  pid_t pid;
};

// The environment of this process with some variables set to other values.
class Environment {
 public:
  explicit Environment(const std::map<std::string, std::string>& changes) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (changes.count(text.substr(0, text.find('='))) == 0) entries_.push_back(text);
    }
    for (const auto& [name, value] : changes) entries_.push_back(name + "=" + value);
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

struct Run {
  int round = 0;
  bool ok = false;
  double seconds = 0.0;
  double startup_ms = 0.0;
  double analysis_ms = 0.0;
  double hashing_ms = 0.0;   // from the last open of the file to its last close
  double shown_ms = -1.0;    // from process start until its window was mapped (X servers only)
  double program_cpu = 0.0;  // CPU seconds of the process timed
  double server_cpu = 0.0;   // CPU seconds of the X server during the run
  double peak_mib = 0.0;     // the program's peak resident memory, at the end of the run
};

// One way to compute the digest: md5sum, or the program on one of Qt's platforms.
struct Side {
  std::string name;
  std::string program;             // the executable, empty for md5sum
  std::string platform;            // empty for md5sum
  bool under_wine = false;         // the Windows program, started through wine
  bool wine_desktop_kept = false;  // Wine's desktop process is kept running between its runs
  std::map<std::string, std::string> environment;
  bool md5_only = false;  // runs on the plain file: MD5 alone, beside a SHA run's sides
  // A reference window (bench/windows/window_floor.cpp): timed until its window shows, then ended.
  bool window_only = false;
  std::vector<std::string> arguments;  // of a reference window
  // A further reference, run as it stands and timed to its end: the verifier alone on the signed
  // file, what the signed run can come to at best.
  std::vector<std::string> command;
  pid_t server = -1;                // the X server that the program draws on, if any
  bench::MapWatch* maps = nullptr;  // the windows mapped on that server
  int closes_per_run = 0;
  std::map<bool, std::vector<Run>> runs;  // by evicted
};

struct Bench {
  std::string file;
  // The checksum tool that is the reference (md5sum, or sha256sum and the like in a SHA run).
  std::string tool = "md5sum";
  // The same file by another name in a folder without checksum files or signatures: MD5 alone
  // (SHA and signed runs only).
  std::string plain_file;
  bool signed_run = false;  // a signature lies beside `file`
  std::int64_t size = 0;
};

std::optional<Run> RunReference(const Bench& bench) {
  const auto start = Clock::now();
  bench::CpuTime cpu;
  if (bench::RunChecksumTool(bench.tool.c_str(), bench.file, "/dev/null", &cpu) != 0)
    return std::nullopt;
  Run run;
  run.seconds = Milliseconds(Clock::now() - start) / 1000.0;
  run.program_cpu = cpu.user + cpu.system;
  return run;
}

// A reference command, timed from its start to its end; none when it fails.
std::optional<Run> RunCommand(const Side& side) {
  const auto start = Clock::now();
  const pid_t child = bench::Spawn(side.command, "/dev/null");
  if (child < 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  Run run;
  run.seconds = Milliseconds(Clock::now() - start) / 1000.0;
  run.program_cpu = bench::Seconds(usage.ru_utime) + bench::Seconds(usage.ru_stime);
  return run;
}

// The command line that starts the side's program on `path`: the Windows program gets the file
// by its name on Wine's drive Z:, which is the host's root.
std::vector<std::string> CommandLine(const Side& side, const std::string& path) {
  if (side.window_only) {
    std::vector<std::string> line = {"wine", side.program};
    line.insert(line.end(), side.arguments.begin(), side.arguments.end());
    return line;
  }
  if (!side.under_wine) return {side.program, path};
  std::string windows_path = "Z:" + path;
  std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
  return {"wine", side.program, windows_path};
}

// Runs the program once on `path` and counts the closes of the file until it has been quiet for
// 3 s. How often the program opens a file does not depend on its size, so a small file serves.
int CountClosesOfOneRun(Side& side, const std::string& path) {
  FileWatch watch(path);
  Environment environment(side.environment);
  const pid_t program = bench::Spawn(CommandLine(side, path), "/dev/null", environment.get());
  FileWatch::Events events;
  while (watch.Collect(events, std::chrono::seconds(3))) {
  }
  Stop(program);
  return events.closes;
}

// Whether a process named `name` runs on this machine.
bool ProcessRuns(const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream comm(entry.path() / "comm");
    std::string text;
    if (comm && std::getline(comm, text) && text == name) return true;
  }
  return false;
}

// Wine's desktop process (explorer.exe) starts with the first window of a session and ends a
// moment after the last one has closed. Every run of the Windows program starts with none, as a
// user's does when no other Windows program is open: otherwise a run that follows another one
// closely would find it still there and show its window a quarter of a second sooner.
void AwaitWineDesktopEnd() {
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (ProcessRuns("explorer.exe")) {
    if (Clock::now() > give_up) {
      std::printf("Wine's desktop process is still there after 10 s\n");
      return;
    }
    ::usleep(20000);
  }
}

std::optional<Run> RunProgram(const Bench& bench, const Side& side) {
  if (side.under_wine && !side.wine_desktop_kept) AwaitWineDesktopEnd();
  const std::string& file = side.md5_only ? bench.plain_file : bench.file;
  FileWatch watch(file);
  Environment environment(side.environment);
  const double server_before = side.server > 0 ? bench::ProcessCpuSeconds(side.server) : 0.0;
  if (side.maps != nullptr) side.maps->Arm();
  const auto start = Clock::now();
  const pid_t program = bench::Spawn(CommandLine(side, file), "/dev/null", environment.get());
  if (program < 0) return std::nullopt;
  FileWatch::Events events;
  while (events.closes < side.closes_per_run) {
    if (!watch.Collect(events, std::chrono::seconds(60))) {
      Stop(program);
      return std::nullopt;
    }
  }
  const auto end = Clock::now();
  Run run;
  run.program_cpu = bench::ProcessCpuSeconds(program);
  run.server_cpu = side.server > 0 ? bench::ProcessCpuSeconds(side.server) - server_before : 0.0;
  run.peak_mib = bench::PeakResidentMiB(program);
  Stop(program);
  run.seconds = Milliseconds(end - start) / 1000.0;
  run.startup_ms = Milliseconds(events.first_open - start);
  run.analysis_ms = Milliseconds(end - events.first_open);
  run.hashing_ms = Milliseconds(end - events.last_open);
  if (side.maps != nullptr) {
    if (const auto shown = side.maps->FirstMap()) run.shown_ms = Milliseconds(*shown - start);
  }
  return run;
}

// A reference window: from process start until its window is mapped.
std::optional<Run> RunWindowOnly(const Side& side) {
  if (side.maps == nullptr) return std::nullopt;
  if (!side.wine_desktop_kept) AwaitWineDesktopEnd();
  Environment environment(side.environment);
  side.maps->Arm();
  const auto start = Clock::now();
  const pid_t program = bench::Spawn(CommandLine(side, {}), "/dev/null", environment.get());
  if (program < 0) return std::nullopt;
  const auto give_up = start + std::chrono::seconds(30);
  std::optional<Clock::time_point> shown;
  while (!(shown = side.maps->FirstMap()) && Clock::now() < give_up) ::usleep(2000);
  Run run;
  run.program_cpu = bench::ProcessCpuSeconds(program);
  Stop(program);
  if (!shown) return std::nullopt;
  run.shown_ms = Milliseconds(*shown - start);
  run.seconds = run.shown_ms / 1000.0;
  return run;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::vector<double> Field(const std::vector<Run>& runs, double Run::*field) {
  std::vector<double> values;
  for (const Run& run : runs)
    if (run.ok) values.push_back(run.*field);
  return values;
}

const char* KindName(bool evicted) {
  return evicted ? "evicted" : "cached";
}

void PrintRun(const Side& side, bool evicted, const Run& run) {
  if (!run.ok) {
    std::printf("round %d %-7s %-18s failed (%s)\n", run.round, KindName(evicted),
                side.name.c_str(),
                side.window_only ? "no window within 30 s" : "no result within a minute");
    return;
  }
  if (side.window_only) {
    std::printf("round %d %-7s %-18s window shown %6.1f ms  program CPU %6.3f s\n", run.round,
                KindName(evicted), side.name.c_str(), run.shown_ms, run.program_cpu);
    std::fflush(stdout);
    return;
  }
  std::printf("round %d %-7s %-18s %7.3f s", run.round, KindName(evicted), side.name.c_str(),
              run.seconds);
  if (!side.program.empty()) {
    std::printf("  first open %6.1f ms  then %7.1f ms (last open on %7.1f ms)  program CPU %6.3f s",
                run.startup_ms, run.analysis_ms, run.hashing_ms, run.program_cpu);
    if (side.server > 0) std::printf("  X server CPU %5.3f s", run.server_cpu);
    if (run.shown_ms >= 0.0) std::printf("  window shown %6.1f ms", run.shown_ms);
    if (run.peak_mib > 0.0) std::printf("  peak RSS %5.0f MiB", run.peak_mib);
  } else {
    std::printf("  CPU %6.3f s", run.program_cpu);
  }
  std::printf("\n");
  std::fflush(stdout);
}

void RunRounds(const Bench& bench, std::vector<Side>& sides, bool evicted, int rounds) {
  for (int round = 1; round <= rounds; ++round) {
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
      Side& side = sides[(turn + static_cast<std::size_t>(round)) % sides.size()];
      if (evicted && !bench::EvictFromCache(bench.file)) {
        std::fprintf(stderr, "the page cache cannot be emptied\n");
        return;
      }
      std::optional<Run> run = !side.command.empty()  ? RunCommand(side)
                               : side.program.empty() ? RunReference(bench)
                               : side.window_only     ? RunWindowOnly(side)
                                                      : RunProgram(bench, side);
      Run result = run.value_or(Run{});
      result.ok = run.has_value();
      result.round = round;
      side.runs[evicted].push_back(result);
      PrintRun(side, evicted, result);
    }
  }
}

// The ratio to the reference tool that the whole program is to reach, cached, with this hash.
double TargetRatio(const std::string& hash) {
  if (hash == "sha256") return kSha256TargetRatio;
  if (hash == "sha512") return kSha512TargetRatio;
  if (hash == "sha1") return kSha1TargetRatio;
  return kTargetRatio;
}

// The side of the same program and platform that hashes with MD5 alone, if there is one.
const Side* Md5OnlySideOf(const std::vector<Side>& sides, const Side& side) {
  for (const Side& other : sides)
    if (other.md5_only && !side.md5_only && other.program == side.program &&
        other.platform == side.platform)
      return &other;
  return nullptr;
}

// The moments that a side's window showed, of the runs in which it was seen.
std::vector<double> ShownTimes(const std::vector<Run>& runs) {
  std::vector<double> shown = Field(runs, &Run::shown_ms);
  shown.erase(std::remove(shown.begin(), shown.end(), -1.0), shown.end());
  return shown;
}

// The reference windows' times, and how much later than each the program's window showed.
void PrintWindowReferences(const std::vector<Side>& sides, bool evicted) {
  for (const Side& floor : sides) {
    if (!floor.window_only) continue;
    const std::vector<Run>& runs = floor.runs.at(evicted);
    const std::vector<double> shown = ShownTimes(runs);
    std::printf("  %-18s window shown %.1f ms (%zu of %zu runs seen)", floor.name.c_str(),
                Median(shown), shown.size(), runs.size());
    for (const Side& side : sides) {
      if (side.window_only || side.maps == nullptr || side.platform != floor.platform) continue;
      const std::vector<double> program_shown = ShownTimes(side.runs.at(evicted));
      if (!shown.empty() && !program_shown.empty())
        std::printf("; %s %+.1f ms", side.name.c_str(), Median(program_shown) - Median(shown));
    }
    std::printf("\n");
  }
}

void PrintSummary(const Bench& bench, const std::vector<Side>& sides, bool evicted,
                  double target_ratio) {
  const Side& reference = sides.front();
  const std::vector<Run>& reference_runs = reference.runs.at(evicted);
  const double reference_median = Median(Field(reference_runs, &Run::seconds));
  std::printf("\n%s, %.0f MiB, medians over %zu rounds:\n", KindName(evicted),
              static_cast<double>(bench.size) / bench::kMiB, reference_runs.size());
  std::printf("  %-18s %7.3f s = %6.1f MiB/s\n", reference.name.c_str(), reference_median,
              static_cast<double>(bench.size) / bench::kMiB / reference_median);
  double verifier_median = 0.0;
  for (const Side& side : sides) {
    if (side.command.empty()) continue;
    verifier_median = Median(Field(side.runs.at(evicted), &Run::seconds));
    std::printf("  %-18s %7.3f s = %6.1f MiB/s  CPU %.3f s\n", side.name.c_str(), verifier_median,
                static_cast<double>(bench.size) / bench::kMiB / verifier_median,
                Median(Field(side.runs.at(evicted), &Run::program_cpu)));
  }
  for (const Side& side : sides) {
    if (side.program.empty() || side.window_only || !side.command.empty()) continue;
    const std::vector<Run>& runs = side.runs.at(evicted);
    const double median = Median(Field(runs, &Run::seconds));
    if (median <= 0.0 || reference_median <= 0.0) {
      std::printf("  %-18s not measured\n", side.name.c_str());
      continue;
    }
    // The ratio of each round's md5sum time to the side's in the same round.
    std::vector<double> paired;
    for (std::size_t i = 0; i < runs.size() && i < reference_runs.size(); ++i)
      if (runs[i].ok && reference_runs[i].ok)
        paired.push_back(reference_runs[i].seconds / runs[i].seconds);
    std::printf(
        "  %-18s %7.3f s = %6.1f MiB/s  ratio sumvera/%s, whole program from process start: "
        "%.3f (per-round ratios: median %.3f)  first open %.1f ms  then %.1f ms (last open on %.1f "
        "ms)  program CPU %.3f s",
        side.name.c_str(), median, static_cast<double>(bench.size) / bench::kMiB / median,
        bench.tool.c_str(), reference_median / median, Median(paired),
        Median(Field(runs, &Run::startup_ms)), Median(Field(runs, &Run::analysis_ms)),
        Median(Field(runs, &Run::hashing_ms)), Median(Field(runs, &Run::program_cpu)));
    if (side.server > 0)
      std::printf("  X server CPU %.3f s", Median(Field(runs, &Run::server_cpu)));
    if (side.maps != nullptr) {
      const std::vector<double> shown = ShownTimes(runs);
      std::printf("  window shown %.1f ms (%zu of %zu runs seen)", Median(shown), shown.size(),
                  runs.size());
    }
    const double peak = Median(Field(runs, &Run::peak_mib));
    if (peak > 0.0) std::printf("  peak RSS %.0f MiB", peak);
    std::printf("\n");
    if (const Side* md5_only = Md5OnlySideOf(sides, side)) {
      const double md5_median = Median(Field(md5_only->runs.at(evicted), &Run::seconds));
      if (md5_median > 0.0)
        std::printf("    against its own %s run: %.3f (target %.2f)\n",
                    bench.signed_run ? "unsigned" : "MD5-only", md5_median / median,
                    bench.signed_run ? kSignedToUnsignedTargetRatio : kShaToMd5OnlyTargetRatio);
      // The verifier alone bounds the signed run: no reading can be faster than its own.
      if (bench.signed_run && verifier_median > 0.0)
        std::printf(
            "    the verifier alone against the unsigned run: %.3f; this run against the "
            "verifier alone: %.3f\n",
            md5_median / verifier_median, verifier_median / median);
    }
    if (evicted) continue;
    if (side.md5_only) continue;  // the reference of the SHA sides, not a side with a target
    // A signed run's target is against its own unsigned run; every other against the tool's.
    const Side* unsigned_side = bench.signed_run ? Md5OnlySideOf(sides, side) : nullptr;
    const double against = unsigned_side != nullptr
                               ? Median(Field(unsigned_side->runs.at(evicted), &Run::seconds))
                               : reference_median;
    const double target = unsigned_side != nullptr                    ? kSignedToUnsignedTargetRatio
                          : side.under_wine && bench.tool == "md5sum" ? kWineTargetRatio
                                                                      : target_ratio;
    for (const Run& run : runs) {
      if (!run.ok) {
        std::printf("    round %d fell short: no result\n", run.round);
      } else if (against / run.seconds < target) {
        std::printf("    round %d fell short of %.2f: %.3f s, ratio %.3f\n", run.round, target,
                    run.seconds, against / run.seconds);
      }
    }
  }
  PrintWindowReferences(sides, evicted);
}

int EnvironmentNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream stream(text);
  for (std::string part; std::getline(stream, part, ',');)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// Prepares the Windows tests' Wine prefix (tests/windows/wine-env.sh) and gives the variables that
// select it, or nothing when Wine cannot run here.
std::optional<std::map<std::string, std::string>> PreparedWine() {
  const std::string command =
      "bash -c 'source \"$1\" && sumvera_wine_prepare >&2 && "
      "printf \"%s\\n\" \"$WINEPREFIX\" \"$WINEDEBUG\" "
      "\"$WINEDLLOVERRIDES\" \"$WINEARCH\"' wine-env " SUMVERA_SOURCE_DIR
      "/tests/windows/wine-env.sh";
  const std::unique_ptr<FILE, int (*)(FILE*)> output(::popen(command.c_str(), "r"), ::pclose);
  if (!output) return std::nullopt;
  std::vector<std::string> lines;
  char line[4096];
  while (std::fgets(line, sizeof line, output.get()) != nullptr) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines.push_back(text);
  }
  if (lines.size() != 4 || lines[0].empty()) return std::nullopt;
  return std::map<std::string, std::string>{{"WINEPREFIX", lines[0]},
                                            {"WINEDEBUG", lines[1]},
                                            {"WINEDLLOVERRIDES", lines[2]},
                                            {"WINEARCH", lines[3]}};
}

// The system's load averages over 1, 5 and 15 minutes, as the kernel gives them.
std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string text;
  std::getline(file, text);
  return text;
}

}  // namespace

int main() {
  // The reference has no vector kernel: unless told otherwise, neither has the program.
  setenv("SUMVERA_MD5_KERNEL", "scalar", 0);
  const char* platforms_text = std::getenv("SUMVERA_BENCH_PLATFORMS");
  const std::vector<std::string> platforms =
      Split(platforms_text != nullptr ? platforms_text : "offscreen,xcb,wine");
  const int rounds = EnvironmentNumber("SUMVERA_BENCH_ROUNDS", 5);
  const char* cache_text = std::getenv("SUMVERA_BENCH_CACHE");
  const std::string cache = cache_text != nullptr ? cache_text : "both";

  Bench bench;
  bench.size = bench::FileSizeFromEnvironment();
  // In a folder of its own: the program's developer marker must not be found.
  const bench::ScratchFolder folder;
  std::filesystem::current_path(folder.path());
  bench.file = folder.File("random.bin");
  bench::WriteRandomFile(bench.file, bench.size);
  const std::string small = folder.File("small.bin");
  bench::WriteRandomFile(small, std::int64_t{16} << 20);
  // The hash whose digest the program is to check: in a SHA run its digest is in a companion
  // checksum file, so that the program computes that hash beside MD5, and the reference is the
  // tool of that hash; the program also runs on the same file where it finds no checksum file, for
  // its MD5-only figure.
  const char* hash_text = std::getenv("SUMVERA_BENCH_HASH");
  const std::string hash = hash_text != nullptr && *hash_text != '\0' ? hash_text : "md5";
  if (hash != "md5" && hash != "sha1" && hash != "sha256" && hash != "sha512") {
    std::fprintf(stderr, "SUMVERA_BENCH_HASH: md5, sha1, sha256 or sha512\n");
    return 2;
  }
  bench.tool = hash + "sum";
  // Warm-up: the file into the page cache, the tool too.
  const std::string digest =
      bench::ToolDigest(bench.tool.c_str(), bench.file, folder.File("tool.txt"));
  if (digest.empty()) {
    std::fprintf(stderr, "%s failed\n", bench.tool.c_str());
    return 1;
  }
  // The closes are counted on a small file in the same situation as the timed one: with a SHA
  // digest to check, the program opens the file once more (its MD5's head start gives way).
  std::string small_plain;
  if (hash != "md5") {
    std::ofstream(folder.File("random.bin." + hash)) << digest << "  random.bin\n";
    std::filesystem::create_directory(folder.File("plain"));
    bench.plain_file = folder.File("plain/random.bin");
    std::filesystem::create_hard_link(bench.file, bench.plain_file);
    const std::string small_digest =
        bench::ToolDigest(bench.tool.c_str(), small, folder.File("tool.txt"));
    std::ofstream(folder.File("small.bin." + hash)) << small_digest << "  small.bin\n";
    small_plain = folder.File("plain/small.bin");
    std::filesystem::create_hard_link(small, small_plain);
  }

  // A signed run: the file's detached signature beside it, by a key of the run's own keyring.
  const char* signed_text = std::getenv("SUMVERA_BENCH_SIGNED");
  bench.signed_run = signed_text != nullptr && std::string(signed_text) == "1";
  std::string gnupg_home;
  if (bench.signed_run) {
    if (hash != "md5") {
      std::fprintf(stderr, "SUMVERA_BENCH_SIGNED=1 goes with an MD5 run\n");
      return 2;
    }
    gnupg_home = folder.File("gnupg");
    std::filesystem::create_directory(gnupg_home);
    std::filesystem::permissions(gnupg_home, std::filesystem::perms::owner_all);
    const std::string gpg = "gpg --homedir '" + gnupg_home +
                            "' --batch --quiet --pinentry-mode loopback --passphrase ''";
    bool made = std::system((gpg + " --quick-gen-key 'Bench Signer <bench@example.org>' ed25519"
                                   " sign never 2>/dev/null")
                                .c_str()) == 0;
    for (const std::string& signed_file : {bench.file, small})
      made = made && std::system((gpg + " --detach-sign --output '" + signed_file + ".sig' '" +
                                  signed_file + "'")
                                     .c_str()) == 0;
    std::system(("gpgconf --homedir '" + gnupg_home + "' --kill all").c_str());
    if (!made) {
      std::fprintf(stderr, "gpg could not make the signatures (Debian: gnupg)\n");
      return 1;
    }
    std::filesystem::create_directory(folder.File("plain"));
    bench.plain_file = folder.File("plain/random.bin");
    std::filesystem::create_hard_link(bench.file, bench.plain_file);
    small_plain = folder.File("plain/small.bin");
    std::filesystem::create_hard_link(small, small_plain);
  }

  std::vector<Side> sides(1);
  sides.front().name = bench.tool;
  if (bench.signed_run) {
    Side verifier;
    verifier.name = "gpgv alone";
    verifier.command = {"gpgv", "--keyring",         gnupg_home + "/pubring.kbx",
                        "--",   bench.file + ".sig", bench.file};
    sides.push_back(verifier);
  }
  // A user's session has a runtime folder; without one Qt warns at every start.
  const std::string runtime = folder.File("runtime");
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  std::vector<std::pair<std::string, std::string>> programs = {{"sumvera", SUMVERA_PROGRAM}};
  if (const char* baseline = std::getenv("SUMVERA_BENCH_BASELINE"); baseline != nullptr)
    programs.emplace_back("baseline", baseline);
  // And a session bus, unless SUMVERA_BENCH_SESSION_BUS=0 asks to do without one.
  const char* bus_wanted = std::getenv("SUMVERA_BENCH_SESSION_BUS");
  std::unique_ptr<bench::SessionBus> bus;
  if (bus_wanted == nullptr || std::string(bus_wanted) != "0") {
    bus = std::make_unique<bench::SessionBus>();
    if (bus->address().empty()) std::printf("no session bus could be started (dbus-daemon)\n");
  }
  std::unique_ptr<bench::VirtualDisplay> display;
  std::unique_ptr<bench::MapWatch> maps;
  const char* desktop_text = std::getenv("SUMVERA_BENCH_WINE_DESKTOP");
  const bool wine_desktop_kept = desktop_text != nullptr && std::string(desktop_text) == "kept";
  std::unique_ptr<ProcessHolder> desktop_holder;  // keeps Wine's desktop, when asked for
  for (const std::string& platform : platforms) {
    std::map<std::string, std::string> environment = {{"QT_QPA_PLATFORM", platform},
                                                      {"XDG_RUNTIME_DIR", runtime}};
    if (bus && !bus->address().empty()) environment["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
    if (!gnupg_home.empty()) environment["GNUPGHOME"] = gnupg_home;
    pid_t server = -1;
    std::vector<std::pair<std::string, std::string>> platform_programs = programs;
    if (platform == "wine") {
      const char* exe = std::getenv("SUMVERA_BENCH_WINDOWS_EXE");
      const std::string windows_program =
          exe != nullptr ? exe : SUMVERA_SOURCE_DIR "/build-windows/dist/sumvera.exe";
      if (!std::filesystem::exists(windows_program)) {
        std::printf(
            "%s does not exist (scripts/build-windows.sh builds it): the wine side is left "
            "out\n",
            windows_program.c_str());
        continue;
      }
      const auto wine = PreparedWine();
      if (!wine) {
        std::printf("Wine cannot run here (is it installed?): the wine side is left out\n");
        continue;
      }
      environment.insert(wine->begin(), wine->end());
      platform_programs = {{"sumvera.exe", windows_program}};
      if (const char* baseline = std::getenv("SUMVERA_BENCH_WINDOWS_BASELINE"); baseline != nullptr)
        platform_programs.emplace_back("baseline.exe", baseline);
    }
    std::string window_floor;  // the reference window, on Wine
    if (platform == "wine") {
      const char* floor_exe = std::getenv("SUMVERA_BENCH_WINDOW_FLOOR_EXE");
      window_floor = floor_exe != nullptr ? floor_exe
                                          : SUMVERA_SOURCE_DIR
                         "/build-windows/bench/windows/sumvera_window_floor.exe";
      if (!std::filesystem::exists(window_floor)) {
        std::printf("%s does not exist (scripts/build-windows.sh builds it): no reference window\n",
                    window_floor.c_str());
        window_floor.clear();
      }
    }
    if (platform == "xcb" || platform == "wine") {
      if (!display) display = std::make_unique<bench::VirtualDisplay>();
      if (display->name().empty()) {
        std::printf("no X server could be started (is Xvfb installed?): the %s side is left out\n",
                    platform.c_str());
        continue;
      }
      environment["DISPLAY"] = display->name();
      server = display->pid();
      if (!maps) maps = std::make_unique<bench::MapWatch>(display->name());
    }
    if (platform == "wine" && wine_desktop_kept && !desktop_holder) {
      // A Windows program left open (Wine's notepad) keeps the desktop process running.
      Environment holder_environment(environment);
      desktop_holder = std::make_unique<ProcessHolder>(
          bench::Spawn({"wine", "notepad.exe"}, "/dev/null", holder_environment.get()));
      ::sleep(3);
    }
    for (const auto& [label, program] : platform_programs) {
      Side side;
      side.name = label + "/" + platform;
      side.program = program;
      side.platform = platform;
      side.under_wine = platform == "wine";
      side.wine_desktop_kept = wine_desktop_kept;
      side.environment = environment;
      side.server = server;
      side.maps = maps && maps->usable() && server > 0 ? maps.get() : nullptr;
      // Warm-up: the program's libraries and fonts into the cache.
      side.closes_per_run = CountClosesOfOneRun(side, small);
      std::printf("%s on %s closes the file %d times per analysis; the last one ends the hashing\n",
                  program.c_str(), platform.c_str(), side.closes_per_run);
      if (side.closes_per_run == 0) return 1;
      sides.push_back(side);
      if (!bench.plain_file.empty()) {
        side.name = label + " md5/" + platform;
        side.md5_only = true;
        side.closes_per_run = CountClosesOfOneRun(side, small_plain);
        if (side.closes_per_run == 0) return 1;
        sides.push_back(side);
      }
    }
    if (!window_floor.empty()) {
      // The bare window alone, and beside a core kept busy as the hashing keeps one.
      for (const auto& [label, arguments] :
           std::vector<std::pair<std::string, std::vector<std::string>>>{
               {"bare window", {}}, {"bare window+busy", {"--busy"}}}) {
        Side side;
        side.name = label + "/" + platform;
        side.program = window_floor;
        side.platform = platform;
        side.under_wine = true;
        side.wine_desktop_kept = wine_desktop_kept;
        side.environment = environment;
        side.server = server;
        side.maps = maps && maps->usable() && server > 0 ? maps.get() : nullptr;
        side.window_only = true;
        side.arguments = arguments;
        if (side.maps != nullptr) sides.push_back(side);
      }
    }
  }
  std::printf(
      "MD5 kernel: SUMVERA_MD5_KERNEL=%s; X server: %s; session bus: %s; load average: %s\n",
      std::getenv("SUMVERA_MD5_KERNEL"), display ? display->name().c_str() : "none",
      bus && !bus->address().empty() ? bus->address().c_str() : "none", LoadAverage().c_str());

  std::vector<bool> kinds;
  if (cache != "evicted") kinds.push_back(false);
  if (cache != "cached") kinds.push_back(true);
  for (const bool evicted : kinds) RunRounds(bench, sides, evicted, rounds);
  for (const bool evicted : kinds) PrintSummary(bench, sides, evicted, TargetRatio(hash));
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}
