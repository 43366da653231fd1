// Hashing the file under analysis with the progress bar moving and Cancel available; and the
// second readings of the file whose digest the report holds (a SHA digest asked for later, a
// signature dropped onto the field), which compute MD5 in the same reading and compare it with
// the report's.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/Comparison.h"
#include "analysis/ReportFormat.h"
#include "analysis/ReportLines.h"
#include "app/EventPacing.h"
#include "app/Scopes.h"
#include "app/Unit1.h"
#include "components/Application.h"
#include "components/LocalText.h"
#include "digest/FeedBehind.h"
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
// at once, and only the bar: it is all that changed.
bool TakeProgressStep(TForm1& form, EventPacer& pacer, std::int64_t bytes_read) {
  const auto position = digest::ProgressPosition(bytes_read, CurrentFileSize);
  if (position && *position != form.ProgressBar1.Position()) {
    form.ProgressBar1.SetPosition(*position);
    form.ProgressBar1.Update();
  }
  return pacer.Due() ? HandleWindowEvents(form, pacer) : form.Button5.Enabled();
}

}  // namespace

namespace {

// The steps of a hashing that moves the bar and lets the window breathe, as the form runs them.
template <typename Run>
digest::FileHashResult HashWithProgress(TForm1& form, Run run) {
  EventPacer pacer;
  return run(digest::HashSteps{[&form, &pacer](std::int64_t bytes_read) {
                                 return TakeProgressStep(form, pacer, bytes_read);
                               },
                               // While a read keeps us waiting, the window stays alive and Cancel
                               // keeps working.
                               [&form, &pacer] { return HandleWindowEvents(form, pacer); }});
}

}  // namespace

bool TForm1::HashFileWithProgress(const std::string& path, std::string& digest_text,
                                  std::optional<digest::HashKind> extra,
                                  std::optional<digest::HeadStartProgress> head_start,
                                  const digest::BlockSink& tap) {
  ForgetDigest();
  digest_text.clear();
  if (head_start) {
    // The checks need every byte that MD5 hashed: a head start that did not keep them all (it
    // saw no signature beside the file) gives way to a reading from the first byte. Without a
    // check its kept bytes are not needed.
    if (tap && !head_start->KeptAll()) head_start.reset();
    if (!tap) head_start->kept = {};
  }
  const digest::FileHashResult result =
      HashWithProgress(*this, [&](const digest::HashSteps& steps) {
        if (head_start) {
          if (!tap) return digest::ResumeMd5(*head_start->rest, head_start->done, steps);
          // The checks are fed the bytes that the head start hashed, then the rest as MD5 reads
          // it, and the kept bytes go as soon as they have been fed.
          const std::unique_ptr<platform::BlockStream> stream =
              digest::FeedBehind(std::move(head_start->kept), std::move(head_start->rest), tap);
          return digest::ResumeMd5(*stream, head_start->done, steps);
        }
        // The reader looks at the file itself, away from the window: only a regular file is read.
        std::unique_ptr<platform::BlockStream> stream = platform::ReadAhead(path);
        if (tap) stream = digest::TapBlocks(std::move(stream), tap);
        return digest::HashStream(*stream, steps, extra);
      });
  if (result.end == digest::HashEnd::kReadFailed) read_failure_ = result.error;
  if (result.end != digest::HashEnd::kComplete) return false;
  digest_text = DigestText(result.digest);
  CurrentDigest = digest_text;
  CurrentDigestPath = path;
  digest_of_analysed_file_ = true;
  if (extra && *extra != digest::HashKind::kMd5) CurrentShaDigests[*extra] = result.extra_digest;
  return true;
}

void TForm1::ForgetDigest() {
  CurrentDigest.clear();
  CurrentShaDigests.clear();
  read_failure_.clear();
}

bool TForm1::TakeHeadStart(const std::string& path,
                           const std::optional<platform::FileStatus>& status, bool from_first_byte,
                           std::optional<digest::HeadStartProgress>& progress) {
  progress.reset();
  if (!head_start_ || head_start_->path() != path) return true;
  // It stops between two blocks within milliseconds. One still in a call on the file after this
  // long is left to it, and the file is read from its start; the window handles its events
  // meanwhile, so that closing and Cancel act at once, as during every other step.
  constexpr std::chrono::milliseconds kPatience{100};
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  const bool waited = AwaitStep([this, give_up](std::chrono::milliseconds slice) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    return head_start_->Stop(std::clamp(left, std::chrono::milliseconds::zero(), slice)) ||
           left <= slice;
  });
  if (waited) progress = head_start_->TakeOver(std::chrono::milliseconds::zero());
  head_start_.reset();
  // A SHA hash has to see the file from its first byte. A file whose size or last-write time
  // changed since the head start began is not the one that the report describes.
  if (progress && (from_first_byte || !status || progress->status.size != status->size ||
                   progress->status.last_write != status->last_write))
    progress.reset();
  return waited;
}

bool TForm1::HashShaWithProgress(const std::string& path, digest::HashKind kind) {
  CurrentShaDigests.erase(kind);
  read_failure_.clear();
  file_changed_ = false;
  const std::string reported = CurrentDigest;
  // MD5 in the same reading tells whether these are still the bytes that the report describes.
  const digest::FileHashResult result =
      HashWithProgress(*this, [&](const digest::HashSteps& steps) {
        const std::unique_ptr<platform::BlockStream> stream = platform::ReadAhead(path);
        return digest::HashStream(*stream, steps, kind);
      });
  if (result.end == digest::HashEnd::kReadFailed) read_failure_ = result.error;
  if (result.end != digest::HashEnd::kComplete) return false;
  if (DigestText(result.digest) != reported) {
    file_changed_ = true;
    return false;
  }
  CurrentShaDigests[kind] = result.extra_digest;
  return true;
}

bool TForm1::ReadFileWithProgress(const std::string& path, const digest::BlockSink& sink) {
  read_failure_.clear();
  file_changed_ = false;
  const std::string reported = CurrentDigest;
  const digest::FileHashResult result =
      HashWithProgress(*this, [&](const digest::HashSteps& steps) {
        const std::unique_ptr<platform::BlockStream> stream =
            digest::TapBlocks(platform::ReadAhead(path), sink);
        return digest::HashStreamAlone(*stream, digest::HashKind::kMd5, steps);
      });
  if (result.end == digest::HashEnd::kReadFailed) read_failure_ = result.error;
  if (result.end != digest::HashEnd::kComplete) return false;
  file_changed_ = DigestText(result.digest) != reported;
  return true;
}

bool TForm1::ObtainExpectedKindDigest(TWinControl& refocus) {
  const std::optional<digest::HashKind> kind = analysis::ExpectedShaKind(FromDisplay(Edit1.Text()));
  if (!kind || CurrentShaDigests.count(*kind) != 0) return true;
  return RereadWithProgress(
      refocus,
      [this, kind] {
        // A line of an earlier hashing of this kind at the end of the report gives way, as an
        // earlier result line does.
        const std::string computing = analysis::ExtraDigestLine(*kind, analysis::kComputing);
        if (analysis::IsExtraDigestLine(Memo1.LastLine())) {
          ReplaceReportLine(computing);
        } else {
          ReportLine(computing);
        }
      },
      [this, kind] { return HashShaWithProgress(CurrentDigestPath, *kind); },
      [this, kind](bool hashed) {
        // Other bytes than the report's: that reading gives no line and no comparison.
        if (FileChanged()) {
          Memo1.RemoveLast();
          if (!closing_) ShowFileChanged();
          return;
        }
        ReplaceReportLine(analysis::ExtraDigestLine(*kind, hashed ? CurrentShaDigests[*kind] : ""));
      });
}

bool TForm1::RereadWithProgress(TWinControl& refocus, const std::function<void()>& begin,
                                const std::function<bool()>& read,
                                const std::function<void(bool)>& report) {
  if (CurrentDigestPath.empty() || closing_) return false;
  // As during an analysis: the buttons off, the bar and Cancel, drops onto the report waiting.
  // At the end of an analysis that analysis puts the buttons back itself.
  const bool within_analysis = analysing_;
  const ValueScope<bool> busy(analysing_, true);
  DisableButtons();
  begin();
  ProgressBar1.SetPosition(0);
  Update();
  ProcessMessages();
  std::optional<ReportCursorScope> busy_cursor;
  if (CurrentFileSize >= kBusyCursorSize) busy_cursor.emplace(Memo1, TCursor::crHourGlass);
  bool done = false;
  if (!closing_) {
    Button5.SetEnabled(true);
    Button5.SetFocus();
    done = read();
    Button5.SetEnabled(false);
  }
  report(done);
  if (ReadFailure() && !closing_) ShowReadFailure();
  busy_cursor.reset();  // busy still, within an analysis of a large file
  ProgressBar1.SetPosition(0);
  if (!within_analysis) {
    EnableButtons();
    UpdateCompareButton();
  }
  refocus.SetFocus();
  return done;
}
