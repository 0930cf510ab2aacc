/*
 * Fills the caller's span from the system's preferred random generator; after false, its contents
 * must not be used.
 */
#include "system/random_bytes.h"

#include <windows.h>
#include <bcrypt.h>

namespace mirvane {

bool fillRandom(std::span<unsigned char> bytes) {
  return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

}  // namespace mirvane
