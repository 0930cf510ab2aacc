#include "system/system_clock.h"

namespace mirvane {

// CLOCK_MONOTONIC, which stands still while the system is suspended.
std::int64_t SystemClock::awakeSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace mirvane
