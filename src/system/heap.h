#pragma once
// What the resident agent's heap keeps between bursts of connections. A burst takes
// memory that the allocator otherwise keeps for the next one, spread over an arena
// per thread; an agent whose threads mostly sleep needs neither.

namespace mirvane {

// One arena for every thread started after this call, so that what one burst freed
// is there for the next whichever thread serves it. A no-op where the allocator has
// no such setting.
void useOneArena();

// Gives the pages that the program has freed back to the system, inside the heap as
// well as at its end. Cheap for a heap of this size: one walk of the free lists.
void returnFreeMemory();

}  // namespace mirvane
