#pragma once

#include <chrono>
#include <cstdint>

namespace mirvane {

// Whole seconds since the Unix epoch, the unit of "since" and of the wizard's heartbeat.
inline std::int64_t unixNow() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace mirvane
