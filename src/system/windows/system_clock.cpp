#include "system/system_clock.h"

#include <windows.h>

#include <thread>

namespace mirvane {

std::int64_t SystemClock::unixNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// The interrupt time without the time spent asleep or hibernating, in units of 100 ns.
std::int64_t SystemClock::awakeSeconds() {
  ULONGLONG awake = 0;
  QueryUnbiasedInterruptTime(&awake);
  return static_cast<std::int64_t>(awake / 10'000'000);
}

void SystemClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace mirvane
