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

}  // namespace platform
