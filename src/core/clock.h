#pragma once
// Time as the program sees it: the whole Unix seconds that presence times and the
// wizard's heartbeat are counted in, and the waits between steps. The shipped binary
// uses the system's clock; in-process tests may step one of their own.
#include <chrono>
#include <cstdint>

namespace mirvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since the Unix epoch.
  virtual std::int64_t unixNow() = 0;
  // Waits on the calling thread.
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace mirvane
