#pragma once
// The detector's view of the running programs, taken the platform's way.
#include "core/detect.h"

namespace mirvane {

// On a Mac (and Linux) each pass runs `ps` through runner; on Windows it reads the
// system's process snapshot in-process and runner is not used.
ProcessNames processNames(ProcessRunner& runner);

}  // namespace mirvane
