#pragma once
// A clock for the in-process Windows tests that stands still and never waits: the
// installation's and the wizard's pauses are not what they check.
#include <chrono>
#include <cstdint>

#include "core/clock.h"

namespace mirvane {

class NoWaitClock final : public Clock {
 public:
  std::int64_t unixNow() override { return 0; }
  std::int64_t awakeSeconds() override { return 0; }
  void sleep(std::chrono::milliseconds) override {}
};

}  // namespace mirvane
