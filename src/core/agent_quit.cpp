#include "core/agent_quit.h"

#include "core/agent_client.h"
#include "http/server.h"

namespace mirvane {

Failure quitAgent(const Platform& platform, bool& answered) {
  const Timings& timings = platform.timings;
  answered = pokeAgent("/quit", platform.agentPort, timings.agentClientTimeout);
  if (!answered) return std::nullopt;
  for (auto waited = std::chrono::milliseconds(0); waited < timings.quitBound; waited += timings.quitPoll) {
    if (http::loopbackPortFree(platform.agentPort)) return std::nullopt;
    platform.clock.sleep(timings.quitPoll);
  }
  if (http::loopbackPortFree(platform.agentPort)) return std::nullopt;
  return "the running Mirvane did not quit";
}

}  // namespace mirvane
