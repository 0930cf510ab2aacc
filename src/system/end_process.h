#pragma once
// How the program ends, whichever way it ends.
#include <cstdlib>

namespace mirvane {

// Ends the process at once with status 0, whatever its other threads are doing:
// nothing is destroyed, flushed or printed. The agent's server, detector and queue
// consumers are never stopped, so running destructors and exit handlers would race
// with them over what they use; and no end, not even a failure, has anything to
// tell the user, who sees no console.
[[noreturn]] inline void endProcess() { std::_Exit(0); }

}  // namespace mirvane
