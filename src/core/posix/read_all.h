#pragma once
// Reading a POSIX descriptor to its end: the files' reads and the process runner's
// output share it.
#include <optional>
#include <string>

namespace mirvane {

// Everything an open descriptor gives until its end; none on a read error.
std::optional<std::string> readAll(int fd);

}  // namespace mirvane
