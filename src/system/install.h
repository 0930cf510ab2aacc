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

// What an installation did.
struct InstallResult {
  std::optional<std::string> copy;  // the installed copy; none after a failed step
  bool agentRan = false;  // an agent was running and was ended, whether the rest went through or not

  explicit operator bool() const { return copy.has_value(); }
  bool operator==(const InstallResult&) const = default;
};

// Ends the running agent and the app's windows, installs the running program (on
// Windows with its shortcuts and its registry entries) and keeps site as the data
// directory's site address. After a failed step the copy is none, and the record
// holds the error. Options read: games, autostart, and on Windows desktop and
// startmenu.
InstallResult runInstallation(const Platform& platform, const std::string& site, const Options& opts, Job& progress);

// Starts the installed copy as the agent again, after an installation that ended one:
// resident with no window, as at sign-in. For an installation that does not launch
// the copy itself; a launched copy becomes the agent on its own, and a second start
// beside it would open a second window.
void restartAgent(const Platform& platform, const std::string& copy);

// The page's options as the installation left them, read back from the machine: games
// from prefs.json; autostart from the LaunchAgent (on Windows the Run value, unless
// Task Manager has turned it off) that starts the installed copy; on Windows desktop
// and startmenu from the shortcuts that point at it; launch on; the options the
// platform never shows off.
Options storedOptions(const Places& places);

}  // namespace mirvane
