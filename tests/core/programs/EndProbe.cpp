// A program that ends the way its test asks, through the program end of platform/Detached.h, as
// Sumvera's main does. It writes the id of the process that runs it (a child of the started one)
// on its standard output.
//
// Usage: end_probe MODE [STATUS [PATH [FOLDER]]]
//   status STATUS       ends with STATUS, no work under way
//   stuck STATUS PATH   leaves a look at PATH behind (a file whose look hangs) and ends with STATUS
//   raise               ends by SIGTERM, raised by itself
//   pause               waits for a signal, and ends by it
//   child STATUS PATH FOLDER
//                       makes a temporary file and writes its path as a second line, starts the
//                       echo child at PATH in its mode "deaf FOLDER/child", leaves work behind
//                       that waits for the child for ever with the file, and ends with STATUS
//   child-pause STATUS PATH FOLDER
//                       as child, then waits for a signal, and ends by it

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/ChildProcess.h"
#include "platform/Detached.h"
#include "platform/FileSystem.h"
#include "platform/TemporaryFile.h"

int main(int argc, char* argv[]) {
  platform::PrepareProgramEnd();
  std::printf("%ld\n", static_cast<long>(::getpid()));
  std::fflush(stdout);
  const std::string mode = argc > 1 ? argv[1] : "";
  const int status = argc > 2 ? std::atoi(argv[2]) : 0;
  if (mode == "raise") ::raise(SIGTERM);
  if (mode == "pause") ::pause();
  if ((mode == "child" || mode == "child-pause") && argc > 4) {
    auto copy = std::make_shared<std::optional<platform::TemporaryFile>>(
        platform::TemporaryFile::Create("signature"));
    platform::ChildProcessSpec spec;
    spec.program = argv[3];
    const std::string ready = std::string(argv[4]) + "/child";
    spec.arguments = {"deaf", ready};
    std::shared_ptr<platform::ChildProcess> child = platform::StartChildProcess(spec);
    if (!*copy || !child) {
      std::fprintf(stderr, "end_probe: no temporary file or no child\n");
      return 98;
    }
    std::printf("%s\n", (*copy)->path().c_str());
    std::fflush(stdout);
    if (mode == "child-pause") ::pause();
    platform::Detached<bool> waits([child, copy] { return child->Wait(std::chrono::hours(1)); });
    if (waits.Wait(std::chrono::milliseconds(100))) {
      std::fprintf(stderr, "end_probe: the child ended by itself\n");
      return 97;
    }
  }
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
