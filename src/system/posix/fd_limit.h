#pragma once

namespace mirvane {

// Raises the soft limit on open files to the hard limit (on macOS at most OPEN_MAX),
// so that a crowd of idle connections cannot starve the agent of descriptors.
// Returns whether the soft limit now stands there.
bool raiseFileLimit();

}  // namespace mirvane
