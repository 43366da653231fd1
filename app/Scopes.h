#pragma once
// What the form changes for the length of a step and puts back on every way out.

#include <utility>

#include "components/Controls.h"

// Gives a value for as long as it lives, then the one it had before.
template <typename T>
class ValueScope {
 public:
  ValueScope(T& value, T scoped)
      : value_(value), previous_(std::exchange(value, std::move(scoped))) {}
  ~ValueScope() { value_ = std::move(previous_); }
  ValueScope(const ValueScope&) = delete;
  ValueScope& operator=(const ValueScope&) = delete;

 private:
  T& value_;
  T previous_;
};

// Shows `cursor` over the report for as long as it lives, then the cursor it had before.
class ReportCursorScope {
 public:
  ReportCursorScope(TMemo& report, TCursor cursor) : report_(report), previous_(report.Cursor()) {
    report_.SetCursor(cursor);
  }
  ~ReportCursorScope() { report_.SetCursor(previous_); }
  ReportCursorScope(const ReportCursorScope&) = delete;
  ReportCursorScope& operator=(const ReportCursorScope&) = delete;

 private:
  TMemo& report_;
  TCursor previous_;
};
