#pragma once
// The system's cryptographic random source, the one call of a token that differs
// between systems.
#include <span>

namespace mirvane {

// Fills bytes (at most 256 of them) from the source; false in the unheard-of case
// that it fails.
bool fillRandom(std::span<unsigned char> bytes);

}  // namespace mirvane
