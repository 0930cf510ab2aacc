#pragma once
// Removal: takes Mirvane off the Mac (the running agent and its windows, the
// LaunchAgent, the LaunchServices registrations, every installed copy and, unless
// kept, the data folder) or off Windows (the same, with the shortcuts and the user's
// registry entries in place of the LaunchAgent and the registrations), reporting each
// step through the progress record (core/steps.h says how).
#include "core/job.h"
#include "core/options.h"
#include "core/platform.h"

namespace mirvane {

// Removes the installation. Options read: keep (the data folder stays). A failure
// stops at its step; what was removed before stays removed, and a second run
// finishes the job. Returns whether all is gone. Never touches a copy that is not
// Mirvane's, never follows a link out of what it removes, never touches anything
// without a home, and never removes the copy it runs from unless that is an
// installed copy.
bool runRemoval(const Platform& platform, const Options& opts, Job& progress);

}  // namespace mirvane
