#include "system/heap.h"

#include <cstdlib>  // tells which C library this is (__GLIBC__)

#if defined(__APPLE__)
#include <malloc/malloc.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mirvane {

void useOneArena() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreeMemory() {
#if defined(__APPLE__)
  // What the system itself asks of every zone under memory pressure.
  malloc_zone_pressure_relief(nullptr, 0);
#elif defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace mirvane
