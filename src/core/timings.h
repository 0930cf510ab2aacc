#pragma once
// Every fixed duration of the program in one place. The shipped binary always uses
// these values; in-process tests shorten them.
#include <chrono>

namespace mirvane {

struct Timings {
  using milliseconds = std::chrono::milliseconds;

  milliseconds agentReadTimeout{5000};
  milliseconds agentWriteTimeout{5000};
  milliseconds agentClientTimeout{2000};
  milliseconds detectFirst{4000};
  milliseconds detectPeriod{10000};
  milliseconds watchFirst{8000};
  milliseconds watchPeriod{10000};
  milliseconds wizardReadTimeout{10000};
  milliseconds watchdogPeriod{2000};
  long long watchdogLimitSeconds = 30;
  milliseconds closeDelay{700};
  milliseconds launchDelay{900};
  milliseconds registerWait{300};
  // How long the removal waits for a running agent to give up its port after it was
  // asked to quit, looking again after every poll.
  milliseconds quitBound{5000};
  milliseconds quitPoll{100};
  // How long a start tries again to listen on the agent's port, which the copy it
  // replaces may hold a moment after it quit, before it runs a window without an agent.
  milliseconds listenBound{3000};
  milliseconds listenPoll{100};
  // How long the removal waits for the app's windows to end after it asked them to,
  // looking at the process list after every poll. A browser writes its profile as it
  // ends, and the data folder must not be removed under it.
  milliseconds windowEndBound{5000};
  milliseconds windowEndPoll{100};
  // How long an ending wizard, its window asked to close, waits for the browser on its
  // profile to end before it removes that profile; one still running then keeps it.
  // Nobody sees the wait: the window is gone.
  milliseconds wizardWindowEndBound{10000};
  // The longest wait for the launch's own event. The system marks the end of the
  // launch's events, and that mark ends the wait: the cap serves a start without it.
  milliseconds launchEventWait{3000};
  // The longest wait for `open` to hand an invite link or a launch to the installed
  // copy before the process that asked ends.
  milliseconds handOverWait{5000};
};

}  // namespace mirvane
