#include "system/system_clock.h"

#include <thread>

namespace mirvane {

// The wall clock and sleeping are the C++ library's on every system; only the clock
// of time awake (awake_clock.cpp of each platform's folder) needs the system's own.
std::int64_t SystemClock::unixNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace mirvane
