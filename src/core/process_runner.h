#pragma once
// The one way the program starts outside programs and lists the running ones. A start
// takes an explicit argument vector, never a shell; the program is looked up on the
// search path unless given by full path; the environment and working directory are
// inherited; standard input and every output not captured go to the null device.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/argv.h"

namespace mirvane {

// The system's id of a running process.
using ProcessId = long long;

struct ListedProcess {  // a running process, as the system lists it
  ProcessId id = 0;
  std::string command;  // the command line, its arguments joined by spaces
};
using ProcessList = std::vector<ListedProcess>;

// A started process that can be sent the kill signal or waited for. The runner reaps
// it once it has ended; a kill after it was reaped does nothing, so it never hits a
// reused id.
class StartedProcess {
 public:
  virtual ~StartedProcess() = default;
  virtual void kill() = 0;
  // Waits for the process to end, for at most bound: whether it has ended.
  virtual bool waitEnded(std::chrono::milliseconds bound) = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts without waiting. Null when the program could not be started.
  virtual std::shared_ptr<StartedProcess> start(const Argv& argv) = 0;
  // Runs to completion. The exit status, or none when it could not be started or
  // was ended by a signal.
  virtual std::optional<int> run(const Argv& argv) = 0;
  // Runs to completion and captures standard output. None unless it exited with 0.
  virtual std::optional<std::string> capture(const Argv& argv) = 0;
  // Reaps the started processes that have ended, without waiting for any. Every call
  // above does this first; a caller that may go long without them calls it itself.
  virtual void reapEnded() = 0;
  // Asks the process to end, the polite way, so that it may close its windows and
  // save its state first (SIGTERM on a Mac). Ignored for an id that names no single
  // other process.
  virtual void terminate(ProcessId id) = 0;
  // Brings the process's window to the front, where the system lets this process do
  // so: Windows lets a process the user has just started. Nothing by default, and on
  // a Mac, whose runner has no call for another application's windows.
  virtual void bringForward(ProcessId) {}
  // Ends the process at once, the last resort once a polite end was ignored, and
  // waits briefly for its end: whether it has ended. Only where the polite end can
  // miss a process that works (Windows, where it reaches windows alone, and a
  // browser's may all be hidden); by default it ends nothing, as on a Mac, where the
  // polite signal reaches every process and one that stays is the user's to see.
  virtual bool kill(ProcessId) { return false; }
  // The running processes, each with its id and command line; none when the list
  // cannot be read. By default `ps -axo pid=,command=` run through capture, as on a
  // Mac; a system without ps lists them its own way.
  virtual std::optional<ProcessList> listProcesses();
};

}  // namespace mirvane
