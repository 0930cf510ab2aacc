#pragma once
// How the program names itself to the site and to the wizard page.
#include <string_view>

namespace mirvane {

inline constexpr std::string_view appId = "mirvane-desktop";
inline constexpr std::string_view programVersion = "7.7.0";

}  // namespace mirvane
