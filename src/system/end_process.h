#pragma once
// How the program ends, whichever way it ends.
#include <cstdlib>

namespace mirvane {

// What the exit status tells whoever started the program. Every run ends done but
// a quiet setup on Windows (system/quiet_setup.h), whose starter is a deployment tool
// that knows from the status alone whether the installation or the removal went
// through.
enum class ExitStatus : int {
  done = 0,
  failed = 1,  // a step failed, or another setup runs; standard error names it
  usage = 2,   // "--quiet" without one of "--install" and "--uninstall"
  noSite = 3,  // no site address to install with
};

// Ends the process at once with the status, whatever its other threads are doing:
// nothing is destroyed, flushed or printed. The agent's server, detector and queue
// consumers are never stopped, so running destructors and exit handlers would race
// with them over what they use.
[[noreturn]] inline void endProcessWith(ExitStatus status) { std::_Exit(static_cast<int>(status)); }

// Ends it with status 0: no other end, not even a failure, has anything to tell the
// user, who sees no console.
[[noreturn]] inline void endProcess() { endProcessWith(ExitStatus::done); }

}  // namespace mirvane
