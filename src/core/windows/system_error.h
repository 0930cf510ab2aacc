#pragma once
// The reason of the last failed Windows call, as a failure of the removal or the
// installation tells it.
#include <string>

namespace mirvane {

// "<path>: <the system's message for GetLastError()>".
std::string failedAt(const std::string& path);

}  // namespace mirvane
