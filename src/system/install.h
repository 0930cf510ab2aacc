#pragma once
// Installation: copies the running application bundle into an Applications folder and
// prepares the copy for use, reporting each step through the progress record.
#include <functional>
#include <optional>
#include <string>

#include "core/job.h"
#include "core/options.h"
#include "system/platform.h"

namespace mirvane {

// Asks the agent on the agent port to quit; its answer does not matter.
void askAgentToQuit();

struct InstallHooks {
  // Asks a running agent (an earlier copy) to quit before its bundle is replaced.
  std::function<void()> quitAgent = askAgentToQuit;
};

// Returns the path of the installed bundle, or none after setting the error of the
// record. Options read: games, autostart.
std::optional<std::string> macInstall(Platform& platform, const std::string& exePath, const Options& opts,
                                      Job& progress, const InstallHooks& hooks = {});

// Writes the LaunchAgent that starts the bundle at login, or removes it.
void setAutostart(const std::string& bundle, bool on);

}  // namespace mirvane
