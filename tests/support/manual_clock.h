#pragma once
// A clock for in-process tests that moves only when a thread sleeps on it: the sleep
// returns at once, the clock advanced by its duration, after calling onSleep. Its wall
// time may also be set like the system's time, which the awake seconds ignore.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "core/clock.h"

namespace mirvane::test {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t unixSeconds) : millis_(unixSeconds * 1000) {}

  std::int64_t unixNow() override { return (millis_ + wallShift_) / 1000; }
  std::int64_t awakeSeconds() override { return millis_ / 1000; }
  void sleep(std::chrono::milliseconds duration) override {
    millis_ += duration.count();
    if (onSleep) onSleep(duration);
  }

  // Called from the sleeping thread, after the clock has moved on. Set it before any
  // thread sleeps.
  std::function<void(std::chrono::milliseconds)> onSleep;

  // Sets the wall time forward (or back, if negative), as a change of the system's time.
  void shiftWall(std::chrono::seconds by) { wallShift_ += by.count() * 1000; }

 private:
  std::atomic<std::int64_t> millis_;
  std::atomic<std::int64_t> wallShift_ = 0;
};

}  // namespace mirvane::test
