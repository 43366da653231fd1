// Hashing the file under analysis with the progress bar moving and Cancel available.

#include <memory>

#include "app/EventPacing.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "digest/FileHash.h"
#include "platform/ReadAhead.h"

namespace {

// Let the window handle what is waiting (repaints, a click on Cancel, closing), then go on only
// while Cancel is still enabled: pressing it disables it, and that is the whole request to stop.
bool HandleWindowEvents(TForm1& form, EventPacer& pacer) {
  pacer.TurnBegins();
  ProcessMessages();
  return form.Button5.Enabled();
}

// One progress step: move the bar when its position changes, then let the window breathe when
// its events are due (EventPacer); Cancel is looked at in every step. The new position is painted
// at once, and only it: the bar is all that changed, and painting the whole window a hundred
// times over cost more than a tenth of a second per file.
bool TakeProgressStep(TForm1& form, EventPacer& pacer, std::int64_t bytes_read) {
  const auto position = digest::ProgressPosition(bytes_read, CurrentFileSize);
  if (position && *position != form.ProgressBar1.Position()) {
    form.ProgressBar1.SetPosition(*position);
    form.ProgressBar1.Update();
  }
  return pacer.Due() ? HandleWindowEvents(form, pacer) : form.Button5.Enabled();
}

}  // namespace

bool TForm1::HashFileWithProgress(const std::string& path, std::string& digest_text) {
  CurrentDigest.clear();
  digest_text.clear();
  read_failure_.clear();
  EventPacer pacer;
  // The reader looks at the file itself, away from the window: only a regular file is read.
  const std::unique_ptr<platform::BlockStream> stream = platform::ReadAhead(path);
  const digest::FileHashResult result = digest::HashStream(
      *stream, {[this, &pacer](std::int64_t bytes_read) {
                  return TakeProgressStep(*this, pacer, bytes_read);
                },
                // While a read keeps us waiting, the window stays alive and Cancel keeps working.
                [this, &pacer] { return HandleWindowEvents(*this, pacer); }});
  if (result.end == digest::HashEnd::kReadFailed) read_failure_ = result.error;
  if (result.end != digest::HashEnd::kComplete) return false;
  digest_text = DigestText(result.digest);
  CurrentDigest = digest_text;
  CurrentDigestPath = path;
  return true;
}
