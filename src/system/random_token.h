#pragma once
#include <optional>
#include <string>

namespace mirvane {

// 16 bytes of the system's cryptographic random source as 32 lower-case hex digits;
// none in the unheard-of case that the source fails.
std::optional<std::string> randToken();

}  // namespace mirvane
