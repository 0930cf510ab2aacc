#pragma once
// Why something could not be done: none when it went through, else the reason, in
// words that name what failed ("<path>: <the system's message>"). A value that may be
// missing is a std::optional of that value; a Failure is never a value.
#include <optional>
#include <string>

namespace mirvane {

using Failure = std::optional<std::string>;

}  // namespace mirvane
