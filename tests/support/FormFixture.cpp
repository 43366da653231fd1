#include "FormFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "CrLfLines.h"

FormFixture::FormFixture() {
  CurrentDigest.clear();
  CurrentDigestPath.clear();
  CurrentFileSize = 0;
  ProgramArguments.clear();
  form.Tag = 1;  // tests start analyses themselves; the command-line start has tests of its own
  if (!ShowAndWaitForWindow(form)) ADD_FAILURE() << "window not shown";
}

FormFixture::~FormFixture() = default;

std::vector<std::string> FormFixture::ReportLines() const {
  return CrLfLines(form.Memo1.Text());
}

std::string FormFixture::LastReportLine() const {
  return form.Memo1.LastLine();
}

std::string FormFixture::EnabledButtons() const {
  std::string states;
  for (const TButton* button : {&form.Button1, &form.Button2, &form.Button3, &form.Button4,
                                &form.Button5, &form.Button6, &form.Button7})
    states.push_back(button->Enabled() ? '1' : '0');
  return states;
}

void FormFixture::WhileBusy(std::function<bool()> action) {
  // Replaces any earlier action. The holder is declared after form, so it is destroyed before the
  // window that the action may use.
  busy_action_ = std::make_unique<RepeatingAction>(std::move(action));
}

void FormFixture::CloseOrCancelOnceHung(std::function<bool()> hung, bool close,
                                        std::chrono::steady_clock::time_point& acted,
                                        std::function<void()> at_hang) {
  WhileBusy([this, hung = std::move(hung), close, &acted, at_hang = std::move(at_hang)] {
    if (!hung()) return false;
    if (at_hang) at_hang();
    acted = std::chrono::steady_clock::now();
    if (close) {
      form.Close();
    } else {
      Click(form.Button5);
    }
    return true;
  });
}

Watched FormFixture::WatchWhileHung(const std::function<bool()>& hung,
                                    std::chrono::milliseconds watch,
                                    const std::function<void()>& handler,
                                    const std::function<void()>& act) {
  using Clock = Watched::Clock;
  Watched seen;
  std::vector<Clock::time_point> turns;
  Clock::time_point hang_seen{};
  WhileBusy([&] {
    const auto now = Clock::now();
    if (hang_seen == Clock::time_point{}) {
      if (hung()) hang_seen = now;
      return false;
    }
    turns.push_back(now);
    if (now - hang_seen < watch) return false;
    seen.busy_cursor = ShowsBusyCursor(form.Memo1);
    seen.buttons = EnabledButtons();
    seen.acted = Clock::now();
    act();
    return true;
  });
  handler();
  seen.ended = Clock::now();
  seen.hung = hang_seen != Clock::time_point{};
  for (std::size_t i = 1; i < turns.size(); ++i)
    seen.gaps.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(turns[i] - turns[i - 1]).count());
  std::sort(seen.gaps.begin(), seen.gaps.end());
  return seen;
}

std::string FormFixture::SparseFile(const std::string& name, std::int64_t size) const {
  const std::string path = dir.File(name);
  // The temporary stream closes when this condition ends, leaving an empty file for resize_file to
  // extend.
  if (!std::ofstream(path, std::ios::binary | std::ios::trunc))
    throw std::runtime_error("cannot create " + path);
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
  return path;
}
