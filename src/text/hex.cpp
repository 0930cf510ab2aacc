#include "text/hex.h"

namespace mirvane {

void appendHex(std::string& out, std::uint32_t value, int digits, HexCase letters) {
  const char* alphabet = letters == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += alphabet[(value >> shift) & 0xF];
}

}  // namespace mirvane
