#include "system/agent_mode.h"

#include <memory>
#include <thread>

#include "core/agent.h"
#include "core/detect.h"
#include "core/prefs.h"
#include "core/site_origin.h"
#include "core/start_address.h"
#include "http/server.h"
#include "system/browser.h"
#include "system/heap.h"

namespace mirvane {
namespace {

constexpr int kMissesToQuit = 7;

// Each task holds the state it shares with the others: the state goes only when the
// last of them has gone, which in the shipped binary is never.
void startTasks(Platform& platform, const std::shared_ptr<AgentState>& state, const std::string& site,
                int listenFd) {
  std::thread([state, &platform, listenFd, origin = siteOrigin(site)] {
    serveAgent(listenFd, *state, origin, platform.timings);
  }).detach();
  std::thread([state, &platform] { detectLoop(state->presence, platform); }).detach();
  std::thread([state, &platform, site] { openConsumer(platform, *state, site); }).detach();
  std::thread([state, &platform] { quitConsumer(platform, *state); }).detach();
}

}  // namespace

void openConsumer(Platform& platform, AgentState& state, const std::string& site) {
  for (;;) {
    const OpenRequest request = state.openReq.pop();
    const std::string address = request.address.empty() ? standardStart(site) : request.address;
    openWindow(platform, address, platform.places.profileDir);
  }
}

void quitConsumer(Platform& platform, AgentState& state) {
  state.quitReq.pop();
  platform.exit();
}

void watchWindow(Platform& platform, bool watched) {
  platform.clock.sleep(platform.timings.watchFirst);
  int misses = 0;
  for (;;) {
    // A window's `open` ends at once and is reaped by the runner's next call. The
    // check's `ps` is one; an agent that watches nothing, and with detection off runs
    // no `ps` either, reaps here, or it would keep the `open` of its last window as a
    // zombie until the next window.
    if (!watched) platform.runner.reapEnded();
    // Whatever a burst of connections freed since the last tick goes back to the
    // system: between bursts the agent holds what it uses.
    returnFreeMemory();
    bool present = !watched || windowOpen(platform, platform.places.profileDir);
    misses = present ? 0 : misses + 1;
    if (misses == kMissesToQuit) return;
    platform.clock.sleep(platform.timings.watchPeriod);
  }
}

void agentMode(Platform& platform, const std::string& site, const std::string& start, bool autostart) {
  const std::string& profile = platform.places.profileDir;
  if (pokeAgent("/open", platform.agentPort, platform.timings.agentClientTimeout)) {
    if (start != standardStart(site)) openWindow(platform, start, profile);
    return;
  }
  int listenFd = http::listenLoopback(platform.agentPort);
  if (listenFd < 0) {
    openWindow(platform, start, profile);
    return;
  }
  useOneArena();
  auto state = std::make_shared<AgentState>();
  state->presence.setDetectOn(loadPrefs(platform.places.dataDir).games);
  startTasks(platform, state, site, listenFd);
  // A Mac reopens a running application, and hands it links, through events instead
  // of a second launch; they take the same queue as a second launch's "/open".
  platform.events.forward([state, site](const AppEvent& event) {
    if (auto address = eventWindow(site, event)) state->openReq.push({std::move(*address)});
  });
  const bool dedicated = !autostart && openWindow(platform, start, profile).started;
  watchWindow(platform, dedicated);
}

}  // namespace mirvane
