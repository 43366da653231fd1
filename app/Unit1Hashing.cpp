// Hashing the file under analysis with the progress bar moving and Cancel available.

#include <QCoreApplication>

#include "app/Unit1.h"
#include "digest/FileHash.h"

namespace {

// One progress step: move the bar when its position changes, let the window handle what is
// waiting (repaints, a click on Cancel), then go on only while Cancel is still enabled.
bool TakeProgressStep(TForm1& form, std::int64_t bytes_read) {
  const auto position = digest::ProgressPosition(bytes_read, CurrentFileSize);
  if (position && *position != form.ProgressBar1.value()) {
    form.ProgressBar1.setValue(*position);
    form.repaint();
  }
  QCoreApplication::processEvents();
  // Pressing Cancel disables it; that is the whole request to stop.
  return form.Button5.isEnabled();
}

}  // namespace

bool TForm1::HashFileWithProgress(const std::string& path, std::string& digest_text) {
  CurrentDigest.clear();
  digest_text.clear();
  const digest::FileHashResult result = digest::HashFile(
      path, [this](std::int64_t bytes_read) { return TakeProgressStep(*this, bytes_read); });
  if (result.end != digest::HashEnd::kComplete) return false;
  digest_text = DigestText(result.digest);
  CurrentDigest = digest_text;
  CurrentDigestPath = path;
  return true;
}
