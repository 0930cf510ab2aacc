#pragma once
#include <string_view>

namespace mirvane {

// The Content-Type for a file name, chosen by its extension (compared without regard
// to case); "application/octet-stream" for an unknown one.
std::string_view contentType(std::string_view fileName);

}  // namespace mirvane
