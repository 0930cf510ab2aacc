#include "system/system_clock.h"

#ifdef __APPLE__
#include <time.h>
#endif

#include <thread>

namespace mirvane {

std::int64_t SystemClock::unixNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::awakeSeconds() {
#ifdef __APPLE__
  // The steady clock of macOS's C++ library counts the time asleep; this one does not.
  return static_cast<std::int64_t>(clock_gettime_nsec_np(CLOCK_UPTIME_RAW) / 1'000'000'000);
#else
  // CLOCK_MONOTONIC, which stands still while the system is suspended.
  using namespace std::chrono;
  return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
#endif
}

void SystemClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace mirvane
