#pragma once
// Words of a command line: the arguments a launch was given, or a command to run with
// the program first.
#include <string>
#include <vector>

namespace mirvane {

using Argv = std::vector<std::string>;

}  // namespace mirvane
