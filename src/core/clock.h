#pragma once
// Time as the program sees it: the whole Unix seconds that presence times are counted
// in, the seconds of a clock that never jumps and stands still while the machine
// sleeps, for measuring silences, and the waits between steps. The shipped binary
// uses the system's clocks; in-process tests may step one of their own.
#include <chrono>
#include <cstdint>

namespace mirvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since the Unix epoch.
  virtual std::int64_t unixNow() = 0;
  // Whole seconds from an arbitrary start, moving at the pace of time whatever is done
  // to the system's time, and standing still while the machine sleeps.
  virtual std::int64_t awakeSeconds() = 0;
  // Waits on the calling thread.
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace mirvane
