#include "system/launch.h"

namespace mirvane {

int launch(int, char**) { return 0; }

}  // namespace mirvane
