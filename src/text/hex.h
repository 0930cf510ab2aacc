#pragma once
// Hexadecimal digits: for escapes in JSON and in addresses, and for random tokens.
#include <cstdint>
#include <string>

namespace mirvane {

enum class HexCase { lower, upper };

// Appends the lowest `digits` hexadecimal digits of value, the most significant first.
void appendHex(std::string& out, std::uint32_t value, int digits, HexCase letters);

}  // namespace mirvane
