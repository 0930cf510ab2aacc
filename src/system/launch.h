#pragma once
#include "core/platform.h"
#include "core/start_address.h"

namespace mirvane {

// The launch flow, given the arguments after the program name: site address,
// install-location check, start address, agent mode. Returning means the process
// ends.
void launch(Platform& platform, const Args& args);

}  // namespace mirvane
