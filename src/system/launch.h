#pragma once

namespace mirvane {

// The launch flow. Always gives exit status 0.
int launch(int argc, char** argv);

}  // namespace mirvane
