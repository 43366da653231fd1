#pragma once
// A mounted fault file system (tests/fault/faultfs.py over FUSE): files whose reads fail or hang
// the way a failing disk or a share that stops answering does. Mounted for the life of the object
// in a temporary folder, and unmounted again afterwards. Machines without FUSE (no /dev/fuse, no
// python3-fusepy, no right to mount) cannot have it: Mounted() is false and WhyNot() says why.

#include <chrono>
#include <string>
#include <string_view>

#include "TempDir.h"

class FaultFs {
 public:
  // `hang_seconds` bounds every hang (that of hang-at-4m.bin and those armed with HangOn), so that
  // no test can wait for ever.
  explicit FaultFs(double hang_seconds = 30.0);
  ~FaultFs();
  FaultFs(const FaultFs&) = delete;
  FaultFs& operator=(const FaultFs&) = delete;

  bool Mounted() const { return server_ > 0; }
  const std::string& WhyNot() const { return why_not_; }

  // The path of `name` in the mounted file system: "fail-at-3m.bin", "hang-at-4m.bin",
  // "no-open.bin", "store/<name>" in its writable folder whose own sync fails, or "plain/<name>"
  // in its writable folder where everything works.
  std::string File(std::string_view name) const;

  // Makes the next call `operation` ("getattr", "open", "readdir", "read" of the first bytes,
  // "write", "fsync") on `name` (as for File; "plain/" stands for every entry of that folder)
  // hang until ReleaseHang or the bound, once.
  void HangOn(std::string_view operation, std::string_view name) const;

  // Makes the file `name` ("plain/<name>") take the bytes of the host's file `source` when it is
  // opened the second time, as a share does that serves other bytes on each open.
  void SwapOnSecondOpen(std::string_view name, const std::string& source) const;
  // Whether a swap has happened.
  bool Swapped() const;

  // Waits until a call has begun to hang (a read of hang-at-4m.bin, or one armed with HangOn);
  // false if none did within `limit`.
  bool WaitForHang(std::chrono::milliseconds limit) const;
  // The same for the hang armed as `operation` on `name`.
  bool WaitForHang(std::string_view operation, std::string_view name,
                   std::chrono::milliseconds limit) const;
  // Lets every hanging call return, and those still to come.
  void ReleaseHang() const;

 private:
  void Start(double hang_seconds);
  bool LogHas(std::string_view word) const;
  bool WaitForLogLine(const std::string& start, std::chrono::milliseconds limit) const;

  TempDir dir_;
  std::string mount_;
  std::string state_;
  int server_ = -1;
  std::string why_not_;
};

// Skips the current test, saying why, when the fault file system could not be mounted here.
#define SKIP_UNLESS_MOUNTED(faults)                                                             \
  do {                                                                                          \
    if (!(faults).Mounted())                                                                    \
      GTEST_SKIP() << "this machine cannot mount the fault file system: " << (faults).WhyNot(); \
  } while (false)
