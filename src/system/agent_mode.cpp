#include "system/agent_mode.h"

#include "core/agent.h"
#include "core/agent_client.h"
#include "core/detect.h"
#include "core/port_wait.h"
#include "core/prefs.h"
#include "core/start_address.h"
#include "system/browser.h"
#include "system/heap.h"
#include "system/process_names.h"

namespace mirvane {
namespace {

constexpr int kMissesToQuit = 7;

// Detection is on or off before the first "/game" is answered.
std::shared_ptr<AgentState> initialState(const Platform& platform) {
  auto state = std::make_shared<AgentState>();
  state->presence.setDetectOn(loadPrefs(platform.places.dataDir).games);
  return state;
}

}  // namespace

AgentTasks::AgentTasks(const Platform& platform, const Site& site, UniqueFd listener)
    : state_(initialState(platform)), server_(serveAgent(std::move(listener), *state_, site, platform.timings)) {
  AgentState& state = *state_;
  threads_.emplace_back(
      [this, &state, &platform] { detectLoop(state.presence, platform, processNames(platform.runner), stopping_); });
  threads_.emplace_back([&state, &platform, site] { openConsumer(platform, state, site); });
  threads_.emplace_back([&state, &platform] { quitConsumer(platform, state); });
}

void AgentTasks::stop() {
  stopping_ = true;
  server_.stop();
  state_->openReq.close();
  state_->quitReq.close();
  for (std::thread& task : threads_)
    if (task.joinable()) task.join();
}

void openConsumer(const Platform& platform, AgentState& state, const Site& site) {
  while (std::optional<OpenRequest> request = state.openReq.pop()) {
    const std::string& address = request->address.empty() ? site.appPage() : request->address;
    openWindow(platform, address, platform.places.profileDir);
  }
}

void quitConsumer(const Platform& platform, AgentState& state) {
  if (state.quitReq.pop()) platform.exit();
}

void watchWindow(const Platform& platform) {
  platform.clock.sleep(platform.timings.watchFirst);
  int misses = 0;
  for (;;) {
    returnFreeMemory();
    misses = windowOpen(platform, platform.places.profileDir) ? 0 : misses + 1;
    if (misses == kMissesToQuit) return;
    platform.clock.sleep(platform.timings.watchPeriod);
  }
}

void reapForever(const Platform& platform) {
  platform.clock.sleep(platform.timings.watchFirst);
  for (;;) {
    // A window's `open` ends at once and is reaped by the runner's next call. The
    // watch's `ps` is one; an agent that watches nothing, and with detection off runs
    // no `ps` either, reaps here, or it would keep the `open` of its last window as a
    // zombie until the next window.
    platform.runner.reapEnded();
    returnFreeMemory();
    platform.clock.sleep(platform.timings.watchPeriod);
  }
}

std::unique_ptr<AgentTasks> runAgent(const Platform& platform, const Site& site, const std::string& start,
                                     bool autostart) {
  const std::string& profile = platform.places.profileDir;
  if (pokeAgent("/open", platform.agentPort, platform.timings.agentClientTimeout)) {
    if (start != site.appPage()) openWindow(platform, start, profile);
    return nullptr;
  }
  // A copy that was just asked to quit may hold the port a moment longer.
  UniqueFd listener =
      listenWithin(platform.clock, {platform.agentPort, platform.timings.listenBound, platform.timings.listenPoll});
  if (!listener) {
    openWindow(platform, start, profile);
    return nullptr;
  }
  useOneArena();
  auto tasks = std::make_unique<AgentTasks>(platform, site, std::move(listener));
  // A Mac reopens a running application, and hands it links, through events instead
  // of a second launch; they take the same queue as a second launch's "/open".
  platform.events.forward([state = tasks->state(), site](const AppEvent& event) {
    if (auto address = eventWindow(site, event)) state->openReq.push({std::move(*address)});
  });
  const bool dedicated = !autostart && openWindow(platform, start, profile).started;
  if (!dedicated) reapForever(platform);
  watchWindow(platform);
  return tasks;
}

}  // namespace mirvane
