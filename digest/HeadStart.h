#pragma once
// The MD5 of the file named on the command line, begun the moment the program starts.
//
// Before the analysis hashes a file, the window has to come up and the analysis looks at the
// file's name, version, size and checksum files. None of that needs the digest, and the digest
// needs none of it. So main gives the command-line file a head start: a thread of its
// own reads it ahead and hashes it with MD5 from the first moment, on the core that the window's
// start leaves idle. When the analysis reaches the hashing of that very file, it takes over the
// digest so far and the reading of the rest, and the progress bar goes on from where the head
// start got to. The file read is the one the head start opened; whether it is still the file that
// the report describes is for the taker to judge from its size and last-write time (`status`).
//
// The head start never holds up the window: it is stopped between two blocks, a few milliseconds
// apart, and a call on the file that does not return (a medium that stopped answering) is walked
// away from, as the analysis's own looks are.
//
// It may also be told to wait (`delay`) before it touches the file: hashing beside a window that
// is being built slows the window down, even at the lowest priority (the cores share their caches
// and their memory), and a window that shows quickly takes the file over itself soon after. A
// head start taken over during its delay has begun nothing and hands over nothing.
//
// A file whose signature is to be checked needs its bytes fed to the verifier, the very bytes
// that MD5 hashed: a medium may give other bytes on a second reading. For such a file (the rule is
// the caller's, `Keep`) the head start also keeps the bytes it hashes, up to a bound, and hands
// them over with the digest so far; at the bound it stops and waits to be taken over, so that it
// never holds more.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "digest/FeedBehind.h"
#include "digest/FileHash.h"
#include "platform/Detached.h"
#include "platform/FileSystem.h"
#include "platform/ReadAhead.h"

namespace digest {

// What a head start hands over: the MD5 of the file's first bytes, the file's size and last-write
// time as they were when its reading began, and the reading of the rest.
struct HeadStartProgress {
  Md5Resume done;
  platform::FileStatus status;
  // Delivers the bytes after `done.bytes`, to its end or its failure.
  std::unique_ptr<platform::BlockStream> rest;
  // The bytes hashed so far, when the head start was to keep them; none otherwise.
  KeptBytes kept;

  // Whether `kept` holds every byte that `done` hashed.
  bool KeptAll() const { return kept.bytes == done.bytes; }
};

// Whether a head start keeps the bytes it hashes, asked on its thread before its reading begins;
// and the most bytes it keeps.
struct HeadStartKeep {
  std::function<bool(const std::string& path)> wanted;  // empty: nothing is kept
  std::size_t bound = kFeedBehindBound;
};

class HeadStart {
 public:
  // How the head start looks at the file and reads it; tests put their own streams here.
  using Open = std::function<std::unique_ptr<platform::BlockStream>(const std::string& path)>;
  using Stat = std::function<std::optional<platform::FileStatus>(const std::string& path)>;
  using Keep = HeadStartKeep;

  // Begins hashing the file at `path` (bytes, exactly as given), read by platform::ReadAhead,
  // once `delay` has passed. Where the system gives no further thread, nothing is begun.
  explicit HeadStart(std::string path, std::chrono::milliseconds delay = {}, Keep keep = {});
  HeadStart(std::string path, Open open, Stat stat, std::chrono::milliseconds delay = {},
            Keep keep = {});
  // Asks the hashing to stop and returns at once: a head start in a call on the file that has not
  // returned is walked away from, and ends alone.
  ~HeadStart();
  HeadStart(const HeadStart&) = delete;
  HeadStart& operator=(const HeadStart&) = delete;

  const std::string& path() const;

  // Asks the hashing to stop between two blocks and waits at most `patience` for it; true once it
  // has stopped (or never began). A head start still in a call on the file is not waited for
  // longer: its caller can go on without it.
  bool Stop(std::chrono::milliseconds patience);

  // Stops the hashing and hands over what it has done, waiting at most `patience` for it to
  // stop between two blocks. None when the head start had nothing to hand over: it began nothing,
  // the file could not be looked at, or it is still in a call on the file after `patience`. A
  // head start is taken over once; later calls give none.
  std::optional<HeadStartProgress> TakeOver(std::chrono::milliseconds patience);

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<platform::Detached<bool>> run_;  // last: the thread starts with its state
};

}  // namespace digest
