#pragma once
#include "core/clock.h"

namespace mirvane {

// The system's wall clock and its clock of time awake, and sleeping the calling thread.
class SystemClock final : public Clock {
 public:
  std::int64_t unixNow() override;
  std::int64_t awakeSeconds() override;
  void sleep(std::chrono::milliseconds duration) override;
};

}  // namespace mirvane
