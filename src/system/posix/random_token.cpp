/*
 * Draws 16 random bytes from the system and spells each as two lowercase hex digits, 32 in all.
 */
#include "system/random_token.h"

#include <sys/random.h>

#include "text/hex.h"

namespace mirvane {

std::optional<std::string> randToken() {
  unsigned char bytes[16];
  if (getentropy(bytes, sizeof bytes) != 0) return std::nullopt;
  std::string token;
  for (unsigned char byte : bytes) appendHex(token, byte, 2, HexCase::lower);
  return token;
}

}  // namespace mirvane
