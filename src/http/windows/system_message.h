#pragma once
// The system's words for a Windows error code: here, in the lowest layer that meets
// one (a failed Winsock call), so that every layer above words its failures alike.
#include <string>

namespace mirvane {

// The message Windows has for code, without its closing line break; "error <code>"
// when it has none.
std::string systemMessage(unsigned long code);

}  // namespace mirvane
