#pragma once
// The download, its translocated run and the installed copy carry one bundle
// identifier, and a Mac may hand a clicked invite link to a downloaded copy that runs
// its setup. Such a run passes the link on to the installed copy.
#include <optional>
#include <string>

#include "core/app_events.h"
#include "core/places.h"
#include "core/platform.h"
#include "core/process_runner.h"

namespace mirvane {

// The command that passes the invite link of event to the installed copy (the first
// Mirvane bundle in the Applications folders); none when event brings no invite link
// or no copy is installed.
std::optional<Argv> inviteHandOver(const Places& places, const AppEvent& event);

// Runs command, an `open` that asks the system to start the installed copy, and waits
// for it to end, for at most timings.handOverWait, so that the caller may end next:
// `open` runs in the caller's process group, which the system may clean up once the
// caller has ended, before `open` has asked for the launch.
void handOver(const Platform& platform, const Argv& command);

}  // namespace mirvane
