/*
 * Asks the agent to quit, then polls its port, because the "ok" answer goes out before the process
 * ends.
 */
#include "core/agent_quit.h"

#include "core/agent_client.h"
#include "core/port_wait.h"

namespace mirvane {

Failure quitAgent(const Platform& platform, bool& answered) {
  const Timings& timings = platform.timings;
  answered = pokeAgent("/quit", platform.agentPort, timings.agentClientTimeout);
  if (!answered) return std::nullopt;
  const auto taken = waitPortFree(platform.clock, {platform.agentPort, timings.quitBound, timings.quitPoll});
  // Empty here means the port came free; a value is the reason it did not.
  if (!taken) return std::nullopt;
  return "the running Mirvane did not quit: " + *taken;
}

}  // namespace mirvane
