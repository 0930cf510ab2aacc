#include "system/system_clock.h"

#include <time.h>

namespace mirvane {

// The steady clock of macOS's C++ library counts the time asleep; this one does not.
std::int64_t SystemClock::awakeSeconds() {
  return static_cast<std::int64_t>(clock_gettime_nsec_np(CLOCK_UPTIME_RAW) / 1'000'000'000);
}

}  // namespace mirvane
