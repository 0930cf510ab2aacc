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

constexpr int kMissesToQuit = 7;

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
    bool present = !watched || windowOpen(platform, profileDir());
    misses = present ? 0 : misses + 1;
    if (misses == kMissesToQuit) return;
    std::this_thread::sleep_for(platform.timings.watchPeriod);
  }
}

void agentMode(Platform& platform, const std::string& start, const Args& args) {
  if (pokeAgent("/open")) {
    if (start != standardStart(siteURL)) openWindow(platform, start, profileDir());
    return;
  }
  int listenFd = http::listenLoopback(kAgentPort);
  if (listenFd < 0) {
    openWindow(platform, start, profileDir());
    return;
  }
  agentState().presence.setDetectOn(loadPrefs(dataDir()).games);
  startTasks(platform, listenFd);
  const bool autostart = hasArg(args, "--autostart");
  const bool dedicated = !autostart && openWindow(platform, start, profileDir()).started;
  watchWindow(platform, dedicated);
}

}  // namespace mirvane
