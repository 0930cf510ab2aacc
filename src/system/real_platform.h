#pragma once
#include "core/platform.h"

namespace mirvane {

// The platform of the shipped binary around the given runner, clock and event source: the places
// from HOME, TMPDIR and the executable's own path, read here once; the real timings
// and agent port; the end of the process without clean-up.
Platform realPlatform(ProcessRunner& runner, Clock& clock, AppEventSource& events);

}  // namespace mirvane
