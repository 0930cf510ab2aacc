#pragma once
// Ending the running agent before its copy is replaced or removed.
#include "core/failure.h"
#include "core/platform.h"

namespace mirvane {

// Asks the agent on the platform's port to quit and waits, for at most
// timings.quitBound, until the port is free. None once it is (or when nothing
// answered: something on the port that does not answer is not Mirvane's); else why,
// with the system's reason the port stayed taken. answered tells whether an agent
// answered the request.
Failure quitAgent(const Platform& platform, bool& answered);

}  // namespace mirvane
