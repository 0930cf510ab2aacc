/*
 * Both functions set glibc's malloc for the whole process, not per thread.
 */
#include "system/heap.h"

#include <malloc.h>

namespace mirvane {

void useOneArena() { mallopt(M_ARENA_MAX, 1); }

void returnFreeMemory() { malloc_trim(0); }

}  // namespace mirvane
