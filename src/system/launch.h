#pragma once

namespace mirvane {

// The launch flow: own location, site address, install-location check, start
// address, agent mode. Returning means the process ends.
void launch(int argc, char** argv);

}  // namespace mirvane
