#pragma once
// The address an app window opens: the site's app page, or an invite page from a
// deep link on the command line.
#include <string>
#include <string_view>
#include <vector>

namespace mirvane {

using Args = std::vector<std::string>;

// site + "/app/?desktop=mac"
std::string standardStart(std::string_view site);
// The standard start address, or site + "/i/" + code for the last argument that is an
// invite deep link (mirvane://invite/<code> or mirvane://i/<code>).
std::string startAddress(std::string_view site, const Args& args);
// Whether one of the arguments is exactly the switch, in any position.
bool hasArg(const Args& args, std::string_view exact);

}  // namespace mirvane
