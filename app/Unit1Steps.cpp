// Waiting for a step that runs away from the window's thread: the window handles its events all
// the while, as it does while the hashing waits for the file's blocks.

#include <optional>

#include "app/Scopes.h"
#include "app/Unit1.h"
#include "components/Application.h"

namespace {

// A step that has not ended after this many slices takes longer than a moment: the busy cursor
// shows over the report until it ends.
constexpr int kSlicesBeforeBusyCursor = 2;

}  // namespace

bool TForm1::AwaitStep(const std::function<bool(std::chrono::milliseconds)>& ended) {
  // Cancel gives a step up where the design enables it: while it is enabled, during the hashing.
  const bool cancellable = Button5.Enabled();
  std::optional<ReportCursorScope> busy;
  for (int slice = 1;; ++slice) {
    if (ended(kStepSlice)) return true;
    if (slice == kSlicesBeforeBusyCursor) busy.emplace(Memo1, TCursor::crHourGlass);
    ProcessMessages();
    if (closing_ || (cancellable && !Button5.Enabled())) return false;
  }
}
