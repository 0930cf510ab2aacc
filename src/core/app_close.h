#pragma once
// Ending the running app before its copy is replaced or removed: the agent, then the
// windows of the app's profile. The installation's close and the removal's share it.
#include "core/failure.h"
#include "core/platform.h"

namespace mirvane {

struct ClosedApp {
  // None once the agent and every process on the app's profile have ended; else why.
  Failure failed;
  // Whether an agent answered the request to quit: one that ran before an update
  // runs after it.
  bool agentRan = false;
};

// Asks the agent to quit and waits for it, then asks the browsers that hold the
// app's profile to end and waits for at most timings.windowEndBound; those that
// remain are ended by force where the runner does so (Windows).
ClosedApp closeApp(const Platform& platform);

}  // namespace mirvane
