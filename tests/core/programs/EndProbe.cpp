// A program that ends the way its test asks, through the program end of platform/Detached.h, as
// Sumvera's main does. It writes the id of the process that runs it (a child of the started one)
// on its standard output.
//
// Usage: end_probe MODE [STATUS [PATH]]
//   status STATUS       ends with STATUS, no work under way
//   stuck STATUS PATH   leaves a look at PATH behind (a file whose look hangs) and ends with STATUS
//   raise               ends by SIGTERM, raised by itself
//   pause               waits for a signal, and ends by it

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Detached.h"
#include "platform/FileSystem.h"

int main(int argc, char* argv[]) {
  platform::PrepareProgramEnd();
  std::printf("%ld\n", static_cast<long>(::getpid()));
  std::fflush(stdout);
  const std::string mode = argc > 1 ? argv[1] : "";
  const int status = argc > 2 ? std::atoi(argv[2]) : 0;
  if (mode == "raise") ::raise(SIGTERM);
  if (mode == "pause") ::pause();
  if (mode == "stuck" && argc > 3) {
    const std::string path = argv[3];
    platform::Detached<bool> look([path] { return platform::FileExists(path); });
    if (look.Wait(std::chrono::milliseconds(500))) {
      std::fprintf(stderr, "end_probe: the look did not hang\n");
      return 99;
    }
  }
  return platform::FinishProgram(status);
}
