#pragma once
// Another program, run beside this one: its arguments passed to it as they are (never through a
// shell), its standard input a pipe that the caller writes, its standard output and one further
// output channel (for a machine-readable status) collected up to a limit each, its error output
// thrown away. Ending the object ends the program.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct ChildProcessSpec {
  std::string program;                 // the executable file's path (UTF-8 on Windows)
  std::vector<std::string> arguments;  // after the program's own name, as they are
  // When not empty, given before `arguments`, followed by the number under which the program
  // finds the status channel: a descriptor on POSIX, an inherited handle's value on Windows.
  std::string status_option;
  // Bytes kept of each output; what comes beyond is read and dropped.
  std::size_t output_limit = std::size_t{64} << 20;
  std::size_t status_limit = std::size_t{1} << 20;
};

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;  // ends the program if it still runs, without waiting long

  // Writes all of `data` to the program's standard input, waiting while the pipe is full; false
  // once the program takes no more (it has ended, or closed its input).
  virtual bool Write(const void* data, std::size_t size) = 0;
  // The end of the input: the program reads no more after what was written.
  virtual void CloseInput() = 0;
  // Ends the program now; may be called from any thread, and a Write under way then fails.
  virtual void Kill() = 0;
  // Waits at most `patience` for the program to end and its outputs to be read to their ends;
  // true once they have.
  virtual bool Wait(std::chrono::milliseconds patience) = 0;
  // Once Wait has said true: what the program wrote to its standard output, and to the status
  // channel, up to their limits.
  virtual std::string TakeOutput() = 0;
  virtual std::string TakeStatus() = 0;
};

// Starts the program; none when it cannot be started (no such file, not a program, no pipes).
// Its standard input is closed as soon as the object says so; the program inherits nothing else
// of this one's open files.
// The program goes with this one, however this one ends: on Linux the kernel kills it when this
// process ends (even without the destructor: killed, or ended by FinishProgram), on Windows it is
// in a job that ends with the last handle of this process.
std::unique_ptr<ChildProcess> StartChildProcess(const ChildProcessSpec& spec);

// Kills every program that StartChildProcess started and that has not ended, at once: for the
// program's end, which may not run their objects' destructors. On Windows it then waits a moment
// (a second at most) for them to go, since a file that a program holds open cannot be removed.
// From any thread, any number of times; the objects stay usable (their programs have ended).
void EndEveryChildProcess();

}  // namespace platform
