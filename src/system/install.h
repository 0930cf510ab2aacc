#pragma once
// Installation: copies the running program where the platform installs it (on a Mac
// the application bundle into an Applications folder, on Windows the executable into
// the per-user program folder) and prepares the copy for use, reporting each step
// through the progress record (core/steps.h says how).
#include <optional>
#include <string>

#include "core/job.h"
#include "core/options.h"
#include "core/platform.h"

namespace mirvane {

// Asks the running agent to quit, installs the running program (on Windows with its
// shortcuts and its registry entries) and keeps site as the data directory's site
// address. Returns the path of the installed copy, or none after setting the error
// of the record. Options read: games, autostart, and on Windows desktop and startmenu.
std::optional<std::string> runInstallation(const Platform& platform, const std::string& site, const Options& opts,
                                           Job& progress);

// The page's options as the installation left them, read back from the machine: games
// from prefs.json; autostart from the LaunchAgent (on Windows the Run value, unless
// Task Manager has turned it off) that starts the installed copy; on Windows desktop
// and startmenu from the shortcuts that point at it; launch on; the options the
// platform never shows off.
Options storedOptions(const Places& places);

}  // namespace mirvane
