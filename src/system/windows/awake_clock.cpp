#include "system/system_clock.h"

#include <windows.h>

namespace mirvane {

// The interrupt time without the time spent asleep or hibernating, in units of 100 ns.
std::int64_t SystemClock::awakeSeconds() {
  ULONGLONG awake = 0;
  QueryUnbiasedInterruptTime(&awake);
  return static_cast<std::int64_t>(awake / 10'000'000);
}

}  // namespace mirvane
