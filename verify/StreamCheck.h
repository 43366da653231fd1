#pragma once
// A detached signature checked over bytes that the verifier reads on its standard input.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "verify/Verdict.h"
#include "verify/Verifier.h"

namespace verify {

// A detached signature checked over bytes handed to the verifier as they are read. Feed may be
// called from any one thread; Abandon from another, to make a Feed under way return at once.
class StreamCheck {
 public:
  // Starts the verifier on `signature`; the verdict is known at once (Finish gives it) when
  // there is no verifier or the bytes are no detached signature.
  explicit StreamCheck(const std::optional<Verifier>& verifier, std::string_view signature);
  ~StreamCheck();
  StreamCheck(const StreamCheck&) = delete;
  StreamCheck& operator=(const StreamCheck&) = delete;

  // Hands the next bytes of the signed data over; false once the verifier takes no more.
  bool Feed(const unsigned char* data, std::size_t size);
  // Ends the verifier, from any thread: a Feed under way returns false, and there is no verdict.
  void Abandon();
  // Ends the data and waits for the verdict (at most kVerdictPatience).
  Verdict Finish();

 private:
  struct Run;
  std::unique_ptr<Run> run_;
  std::optional<Verdict> known_;  // the verdict when no verifier runs
};

// The verdict on `signature` (a detached signature's bytes) over the bytes `data`, which the
// verifier reads on its standard input: exactly the bytes that were looked at. Unreadable without
// running the verifier when `signature` is no detached signature.
Verdict CheckDetached(const std::optional<Verifier>& verifier, std::string_view signature,
                      std::string_view data);

}  // namespace verify
