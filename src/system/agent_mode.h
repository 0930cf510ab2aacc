#pragma once
// The resident agent: hand the launch to a running agent, or become it.
#include <string>

#include "core/agent_state.h"
#include "core/platform.h"

namespace mirvane {

// Returns when the process should end: after a hand-off, after the plain launch, or
// at the seventh consecutive miss of the window. A quit request ends the process
// from its own thread. With autostart no window is opened and none is watched. The
// agent's tasks keep using the platform after a return: it must outlive them.
void agentMode(Platform& platform, const std::string& site, const std::string& start, bool autostart);

// The watch loop: returns at the seventh consecutive check that finds no window.
// Never returns when the window is not watched.
void watchWindow(Platform& platform, bool watched);

// Opens a window for every item of openReq: on its address, or on the site's standard
// start address.
[[noreturn]] void openConsumer(Platform& platform, AgentState& state, const std::string& site);

// Ends the process on the first item of quitReq.
void quitConsumer(Platform& platform, AgentState& state);

}  // namespace mirvane
