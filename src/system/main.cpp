#include <csignal>
#include <cstdlib>
#include <exception>

#include "system/launch.h"

// The process ends as soon as the launch flow returns, whatever other threads still
// run: no clean-up, always status 0, nothing printed.
int main(int argc, char** argv) {
  // A closed reader of standard error must not turn the missing-site message into
  // a death by signal. Started programs get the default handling back.
  std::signal(SIGPIPE, SIG_IGN);
  // A failure no thread could handle ends the process like every other end, instead
  // of printing a diagnostic and aborting.
  std::set_terminate([] { std::_Exit(0); });
  mirvane::launch(argc, argv);
  std::_Exit(0);
}
