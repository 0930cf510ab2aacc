#pragma once
// The system's process list as `ps` writes it: every running process with its id and
// its command line. The wizard and the removal read it to end the windows that hold a
// profile folder.
#include <string_view>

#include "core/process_runner.h"

namespace mirvane {

// The lines of `ps -axo pid=,command=`: an id, white space, the command line. A line
// that does not start with a positive id is no process.
ProcessList parseProcessList(std::string_view listing);

}  // namespace mirvane
