#pragma once
// What the program needs of the system, in one place and one way in: the process
// runner, the clock, the places, every duration, the agent's port and the end of the
// process. The shipped binary builds it once from the real system (realPlatform);
// in-process tests build their own.
#include <functional>

#include "core/app_events.h"
#include "core/clock.h"
#include "core/places.h"
#include "core/process_runner.h"
#include "core/timings.h"

namespace mirvane {

struct Platform {
  ProcessRunner& runner;
  Clock& clock;
  AppEventSource& events;  // the system's application events; none off a Mac
  Places places;
  Timings timings;
  unsigned short agentPort;    // 47219 in the shipped binary
  std::function<void()> exit;  // ends the process at once, status 0, no clean-up
};

}  // namespace mirvane
