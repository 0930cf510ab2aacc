#include "system/heap.h"

#include <malloc/malloc.h>

namespace mirvane {

// The Mac's allocator has no setting for its zones' number.
void useOneArena() {}

// What the system itself asks of every zone under memory pressure.
void returnFreeMemory() { malloc_zone_pressure_relief(nullptr, 0); }

}  // namespace mirvane
