/*
 * Draws 16 random bytes and spells each as two hex digits; a failed draw yields no token at all.
 */
#include "system/random_token.h"

#include <array>

#include "system/random_bytes.h"
#include "text/hex.h"

namespace mirvane {

std::optional<std::string> randToken() {
  std::array<unsigned char, 16> bytes;
  if (!fillRandom(bytes)) return std::nullopt;
  std::string token;
  for (unsigned char byte : bytes) appendHex(token, byte, 2, HexCase::lower);
  return token;
}

}  // namespace mirvane
