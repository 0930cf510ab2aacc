#pragma once
// The resident agent: hand the launch to a running agent, or become it.
#include <string>

#include "core/start_address.h"
#include "system/platform.h"

namespace mirvane {

// Returns when the process should end: after a hand-off, after the plain launch, or
// at the seventh consecutive miss of the window. A quit request ends the process
// from its own thread.
void agentMode(Platform& platform, const std::string& start, const Args& args);

// The watch loop: returns at the seventh consecutive check that finds no window.
// Never returns when the window is not watched.
void watchWindow(Platform& platform, bool watched);

}  // namespace mirvane
