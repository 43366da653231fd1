#pragma once
// Facts about the running program itself.

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The full path of the program's own executable file, as bytes; nullopt when the system does
// not tell.
std::optional<std::string> ExecutablePath();

// The program's command-line arguments, program name first, before any widget set has taken its
// options out: the bytes of `argv` on POSIX; on Windows the system's own wide command line in
// UTF-8 (`argv` there is in the ANSI code page, which cannot hold every name, and is not used).
std::vector<std::string> CommandLine(int argc, char** argv);

// Makes the calling thread give way to the program's other threads, and to other programs, while
// the processors are all busy: for work that only runs ahead of need, such as hashing a file
// while the window is still being built. Threads that it starts afterwards inherit this on some
// systems (Linux): start them first.
void LowerThisThreadPriority();

// Leaves nothing of what the program started behind: every other program that it started and
// that still runs is ended (platform/ChildProcess.h), then every temporary file of its own is
// removed (platform/TemporaryFile.h). For the program's end (FinishProgram), on every path,
// including the one that ends the process without destructors while a thread is stuck. Waits
// for nothing that may hang, apart from the removals themselves.
void LeaveNothingBehind();

}  // namespace platform
