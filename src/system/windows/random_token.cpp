/*
 * Turns 16 bytes from the system's random generator into 32 lowercase hex digits, or gives none
 * when the generator fails.
 */
#include "system/random_token.h"

#include <windows.h>
#include <bcrypt.h>

#include "text/hex.h"

namespace mirvane {

std::optional<std::string> randToken() {
  unsigned char bytes[16];
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return std::nullopt;
  std::string token;
  for (unsigned char byte : bytes) appendHex(token, byte, 2, HexCase::lower);
  return token;
}

}  // namespace mirvane
