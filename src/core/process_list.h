#pragma once
// The system's process list: every running process with its id and its command line.
// The wizard and the removal read it to end the windows that hold a profile folder.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process_runner.h"

namespace mirvane {

struct ListedProcess {
  ProcessId id = 0;
  std::string command;  // the command line, its arguments joined by spaces
};
using ProcessList = std::vector<ListedProcess>;

// The lines of `ps -axo pid=,command=`: an id, white space, the command line. A line
// that does not start with a positive id is no process.
ProcessList parseProcessList(std::string_view listing);

// The running processes: on a Mac as `ps` lists them, run through the runner; on
// Windows from one snapshot of the system's list, each command line split as Windows
// splits it and joined by spaces, its paths with forward slashes as the program keeps
// them. None when the list cannot be read.
std::optional<ProcessList> listProcesses(ProcessRunner& runner);

}  // namespace mirvane
