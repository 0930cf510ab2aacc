#pragma once
// The one lenient key rule of the program's JSON readers (the preferences file and
// the wizard's action body): a member's key names a field without regard to case.
#include <string_view>

namespace mirvane {

// Whether key names field, a lower-case ASCII name, without regard to case. Case is
// Unicode's: besides the ASCII capitals, the long s (U+017F) and the Kelvin sign
// (U+212A) are case forms of "s" and "k", the only letters outside ASCII that are.
bool namesField(std::string_view key, std::string_view field);

}  // namespace mirvane
