#include "system/random_bytes.h"

#include <sys/random.h>

namespace mirvane {

// getentropy fails for more than 256 bytes, so a longer span gives false.
bool fillRandom(std::span<unsigned char> bytes) { return getentropy(bytes.data(), bytes.size()) == 0; }

}  // namespace mirvane
