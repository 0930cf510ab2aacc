#pragma once
// Where the program finds and puts things on a Mac (and on Linux, its stand-in for the
// tests), worked out from HOME and TMPDIR and the Mac's fixed folders: a pure
// function, so that tests can root every place in a folder of their own.
#include <string_view>

#include "core/places.h"

namespace mirvane {

// The places of the program at executable for the given values of HOME and TMPDIR
// (either may be empty; a HOME that is no absolute path counts as empty), with the
// fixed folders of macOS: the Applications folders and the LaunchServices tool.
Places systemPlaces(std::string_view executable, std::string_view home, std::string_view tmpdir);

}  // namespace mirvane
