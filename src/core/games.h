#pragma once
// The known games: process names mapped to the short keys the site's page receives.
#include <string>
#include <string_view>

namespace mirvane {

// The game key of a process name, or "": the lower-cased name is looked up among the
// executable names with ".exe", then with ".exe" appended, then among the process
// names without an extension.
std::string gameFor(std::string_view name);

}  // namespace mirvane
