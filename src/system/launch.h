#pragma once
#include <memory>
#include <optional>

#include "core/platform.h"
#include "core/argv.h"
#include "core/site.h"
#include "system/agent_mode.h"

namespace mirvane {

// The site this copy works for: the first of its places that yields one; none when
// none does.
std::optional<Site> findSite(const Places& places);

// The launch flow, given the arguments after the program name: site address,
// install-location check, start address, agent mode. Returning means the process
// ends; when this run became the agent, its tasks are handed back, still running.
std::unique_ptr<AgentTasks> launch(const Platform& platform, const Argv& args);

}  // namespace mirvane
