// Waiting for a step that runs away from the window's thread: the window handles its events all
// the while, as it does while the hashing waits for the file's blocks.

#include <optional>

#include "app/Unit1.h"
#include "components/Application.h"

namespace {

// A step that has not ended after this many slices takes longer than a moment: the busy cursor
// shows over the report until it ends.
constexpr int kSlicesBeforeBusyCursor = 2;

// Shows the busy cursor over the report for as long as it lives, then the cursor it had before.
class BusyReportCursor {
 public:
  explicit BusyReportCursor(TMemo& report) : report_(report), previous_(report.Cursor()) {
    report_.SetCursor(TCursor::crHourGlass);
  }
  ~BusyReportCursor() { report_.SetCursor(previous_); }
  BusyReportCursor(const BusyReportCursor&) = delete;
  BusyReportCursor& operator=(const BusyReportCursor&) = delete;

 private:
  TMemo& report_;
  TCursor previous_;
};

}  // namespace

bool TForm1::AwaitStep(const std::function<bool(std::chrono::milliseconds)>& ended) {
  // Cancel gives a step up where the design enables it: while it is enabled, during the hashing.
  const bool cancellable = Button5.Enabled();
  std::optional<BusyReportCursor> busy;
  for (int slice = 1;; ++slice) {
    if (ended(kStepSlice)) return true;
    if (slice == kSlicesBeforeBusyCursor) busy.emplace(Memo1);
    ProcessMessages();
    if (closing_ || (cancellable && !Button5.Enabled())) return false;
  }
}
