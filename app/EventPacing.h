#pragma once
// How often the hashing lets the window handle its events between progress steps.

#include <chrono>

// The longest time between two turns of event handling while the file is read without waiting:
// a turn at every step (one each 512 KiB) costs the hashing time, and nobody can tell 10 ms from
// at once.
inline constexpr std::chrono::milliseconds kEventInterval{10};

// Tells, step by step, whether the window's events are due: at the first step, then once
// kEventInterval has passed since the last turn of event handling began.
class EventPacer {
 public:
  using Clock = std::chrono::steady_clock;

  bool Due() const { return !turned_ || Clock::now() - last_turn_ >= kEventInterval; }
  // A turn of event handling begins now.
  void TurnBegins() {
    turned_ = true;
    last_turn_ = Clock::now();
  }

 private:
  bool turned_ = false;
  Clock::time_point last_turn_{};
};
