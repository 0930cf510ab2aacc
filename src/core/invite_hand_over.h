#pragma once
// The download, its translocated run and the installed copy carry one bundle
// identifier, and a Mac may hand a clicked invite link to a downloaded copy that runs
// its setup. Such a run passes the link on to the installed copy.
#include <optional>
#include <string>

#include "core/app_events.h"
#include "core/places.h"
#include "core/process_runner.h"

namespace mirvane {

// The command that passes the invite link of event to the installed copy (the first
// Mirvane bundle in the Applications folders); none when event brings no invite link
// or no copy is installed.
std::optional<Argv> inviteHandOver(const Places& places, const AppEvent& event);

}  // namespace mirvane
