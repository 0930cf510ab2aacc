#pragma once
#include <string>

namespace mirvane {

// The resolved path of the running executable: made absolute against the working
// directory, every symbolic link resolved. "" when it cannot be resolved.
std::string executablePath();

}  // namespace mirvane
