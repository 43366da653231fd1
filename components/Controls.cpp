// What the controls mean on every widget set: the report as a list of lines with its cursor, and
// the progress bar's range. The widget set shows the result (components/WidgetSetHooks.h).

#include "components/Controls.h"

#include <algorithm>
#include <utility>

#include "components/WidgetSetHooks.h"
#include "text/ReportText.h"

// ---- TMemo ----

void TMemo::Clear() {
  lines_.clear();
  widgetset::ShowMemoCleared(*this);
}

// A line is one line, whatever the text from outside that was joined into it: the last guard,
// after the one rule that each value passes where it enters its line.
void TMemo::Append(const std::string& Line) {
  const bool first = lines_.empty();
  lines_.push_back(text::ForReportLine(Line));
  widgetset::ShowMemoLineAppended(*this, lines_.back(), first);
}

void TMemo::RemoveLast() {
  if (lines_.empty()) return;
  lines_.pop_back();
  // Shown again line by line: the widget sets have no call of their own for it.
  widgetset::ShowMemoCleared(*this);
  for (std::size_t i = 0; i < lines_.size(); ++i)
    widgetset::ShowMemoLineAppended(*this, lines_[i], i == 0);
}

void TMemo::ReplaceLast(const std::string& Line) {
  if (lines_.empty()) {
    Append(Line);
    return;
  }
  const std::string previous = std::exchange(lines_.back(), text::ForReportLine(Line));
  widgetset::ShowMemoLastLineReplaced(*this, previous, lines_.back());
}

std::string TMemo::LastLine() const {
  return lines_.empty() ? std::string() : lines_.back();
}

std::string TMemo::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    if (&line != &lines_.front()) text += "\r\n";
    text += line;
  }
  return text;
}

void TMemo::SetCursor(TCursor Value) {
  cursor_ = Value;
  widgetset::ShowMemoCursor(*this, cursor_);
}

TCursor TMemo::Cursor() const {
  return cursor_;
}

// ---- TProgressBar ----

int TProgressBar::Position() const {
  return position_;
}

void TProgressBar::SetPosition(int Value) {
  position_ = std::clamp(Value, 0, 100);
  widgetset::ShowProgressPosition(*this, position_);
}
