#include "system/agent_mode.h"

#include <cstdlib>
#include <thread>

#include "core/agent.h"
#include "core/agent_state.h"
#include "core/detect.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/site.h"
#include "http/server.h"
#include "system/browser.h"

namespace mirvane {
namespace {

constexpr int kMaxMisses = 6;

void startTasks(Platform& platform, int listenFd) {
  AgentState& state = agentState();
  std::thread([&state, &platform, listenFd] { serveAgent(listenFd, state, platform.timings); }).detach();
  std::thread([&state, &platform] { detectLoop(state, platform.runner, platform.timings); }).detach();
  std::thread([&state, &platform] {
    for (;;) {
      state.openReq.pop();
      openWindow(platform, standardStart(siteURL), profileDir());
    }
  }).detach();
  std::thread([&state] {
    state.quitReq.pop();
    std::_Exit(0);
  }).detach();
}

}  // namespace

void watchWindow(Platform& platform, bool watched) {
  std::this_thread::sleep_for(platform.timings.watchFirst);
  int misses = 0;
  for (;;) {
    // A window's `open` ends at once and is reaped by the runner's next call. The
    // check's `ps` is one; an agent that watches nothing, and with detection off runs
    // no `ps` either, reaps here, or it would keep the `open` of its last window as a
    // zombie until the next window.
    if (!watched) platform.runner.reapEnded();
    bool present = !watched || windowOpen(platform, profileDir());
    misses = present ? 0 : misses + 1;
    if (misses > kMaxMisses) return;
    std::this_thread::sleep_for(platform.timings.watchPeriod);
  }
}

void agentMode(Platform& platform, const std::string& start, const Args& args) {
  if (pokeAgent("/open")) {
    if (start != standardStart(siteURL)) openWindow(platform, start, profileDir());
    return;
  }
  int listenFd = http::listenLoopback(agentPort);
  if (listenFd < 0) {
    openWindow(platform, start, profileDir());
    return;
  }
  agentState().presence.setDetectOn(loadPrefs(dataDir()).Games);
  startTasks(platform, listenFd);
  const bool autostart = hasArg(args, "--autostart");
  const bool dedicated = !autostart && openWindow(platform, start, profileDir()).started;
  watchWindow(platform, dedicated);
}

}  // namespace mirvane
