#include <csignal>
#include <exception>

#include "system/app_event_loop.h"
#include "system/end_process.h"
#include "system/launch.h"
#include "system/posix/fd_limit.h"
#include "system/posix/posix_runner.h"
#include "system/real_platform.h"
#include "system/system_clock.h"

// The process ends as soon as the launch flow returns, whatever other threads still
// run: no clean-up, always status 0, nothing printed. What the frames here hold is
// never destroyed, so the tasks that outlive the launch flow may use it.
int main(int argc, char** argv) {
  // A closed reader of standard error must not turn the missing-site message into
  // a death by signal. Started programs get the default handling back.
  std::signal(SIGPIPE, SIG_IGN);
  // A failure no thread could handle ends the process like every other end, instead
  // of printing a diagnostic and aborting.
  std::set_terminate(mirvane::endProcess);
  mirvane::raiseFileLimit();
  mirvane::PosixRunner runner;
  mirvane::SystemClock clock;
  const mirvane::Argv args(argv + 1, argv + argc);
  mirvane::withAppEvents([&](mirvane::AppEventSource& events) {
    mirvane::Platform platform = mirvane::realPlatform(runner, clock, events);
    // The agent's tasks, if any, run on: the process ends before they would be stopped.
    const auto agent = mirvane::launch(platform, args);
    platform.exit();
  });
}
