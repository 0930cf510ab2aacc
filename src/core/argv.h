#pragma once
// Words of a command line: the arguments a launch was given, or a command to run with
// the program first.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace mirvane {

using Argv = std::vector<std::string>;

// Whether one of the arguments is exactly the switch, in any position.
inline bool hasArg(const Argv& args, std::string_view exact) {
  return std::find(args.begin(), args.end(), exact) != args.end();
}

}  // namespace mirvane
