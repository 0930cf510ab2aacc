#pragma once
// The system's process list: every running process with its id and its command line.
// The watch loop reads it to know that its window is still open; the wizard and the
// removal read it to end the windows that hold a profile folder.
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

// The running processes, as `ps` lists them; none when it fails.
std::optional<ProcessList> listProcesses(ProcessRunner& runner);

}  // namespace mirvane
