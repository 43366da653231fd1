#include "platform/Process.h"

#include "platform/ChildProcess.h"
#include "platform/TemporaryFile.h"

namespace platform {

void LeaveNothingBehind() {
  // The programs first: on Windows a file that a program still has open cannot be removed.
  EndEveryChildProcess();
  RemoveEveryTemporaryFile();
}

}  // namespace platform
