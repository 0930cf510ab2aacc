#include "system/heap.h"

namespace mirvane {

// The agent's heap is left to Windows' own policy: it has neither setting.
void useOneArena() {}

void returnFreeMemory() {}

}  // namespace mirvane
