#include "core/app_close.h"

#include "core/agent_quit.h"
#include "core/folder_processes.h"

namespace mirvane {

ClosedApp closeApp(const Platform& platform) {
  ClosedApp closed;
  // The agent first: while it runs it may open a window again.
  if ((closed.failed = quitAgent(platform, closed.agentRan))) return closed;
  // A browser keeps writing into its profile folder until it ends, and a window left
  // open would keep the user signed in to the site. The wizard's own window, and any
  // browser on another profile, hold another folder.
  const std::string& profile = platform.places.profileDir;
  if (endProcessesHolding(platform, profile, platform.timings.windowEndBound)) return closed;
  if (killProcessesHolding(platform, profile)) return closed;
  closed.failed = "a Mirvane window did not close";
  return closed;
}

}  // namespace mirvane
