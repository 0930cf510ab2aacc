#include "system/quiet_setup.h"

#include <algorithm>
#include <cstdio>

#include "core/job.h"
#include "system/install.h"
#include "system/launch.h"
#include "system/missing_site.h"
#include "system/setup_lock.h"
#include "system/uninstall.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

// The removal view's switches as it opens: "Keep my sign-in and settings" on.
const Options kRemovalDefaults = {{"keep", true}};

// Standard error is unbuffered: one call is one write, never mixed with another.
void writeError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

ExitStatus install(const Platform& platform) {
  const std::optional<Site> site = findSite(platform.places);
  if (!site) {
    // The message alone, without the message box: nobody is there to close it.
    writeError(kMissingSite);
    return ExitStatus::noSite;
  }
  Job progress;
  const InstallResult installed = runInstallation(platform, site->address(), offeredChoices(platform.places), progress);
  if (installed) {
    // Nobody launches the copy here: an agent that ran before runs after.
    if (installed.agentRan) restartAgent(platform, *installed.copy);
    return ExitStatus::done;
  }
  writeError(failureLine(QuietSetup::install, progress.error()));
  return ExitStatus::failed;
}

ExitStatus remove(const Platform& platform) {
  Job progress;
  if (runRemoval(platform, kRemovalDefaults, progress)) {
    // Done all the same: the rest is gone, and the log tells what is not.
    const std::string left = progress.left();
    if (!left.empty()) writeError("Mirvane: the removal left " + left + ", to delete once this program has ended\n");
    return ExitStatus::done;
  }
  writeError(failureLine(QuietSetup::removal, progress.error()));
  return ExitStatus::failed;
}

}  // namespace

std::optional<QuietSetup> quietSetup(const Argv& args) {
  if (!hasArg(args, "--quiet")) return std::nullopt;
  const bool install = hasArg(args, "--install");
  if (install == hasArg(args, "--uninstall")) return QuietSetup::unclear;
  return install ? QuietSetup::install : QuietSetup::removal;
}

std::string failureLine(QuietSetup setup, std::string_view error) {
  const std::size_t bar = error.find('|');
  std::string line = setup == QuietSetup::install ? "Mirvane: the installation failed: " : "Mirvane: the removal failed: ";
  line += error.substr(0, bar);
  if (bar != std::string_view::npos && bar + 1 < error.size()) line.append(": ").append(error.substr(bar + 1));
  // A reason from the system may end its sentences with line ends: a log keeps one line.
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return line + "\n";
}

ExitStatus runQuietly(const Platform& platform, QuietSetup setup) {
  if (setup == QuietSetup::unclear) {
    writeError("Mirvane: --quiet goes with either --install or --uninstall\n");
    return ExitStatus::usage;
  }
  // Beside a wizard or another quiet setup it would copy over, or remove, the files
  // that one works on: nothing is changed, and the tool may try again later.
  const std::unique_ptr<SetupLock> lock = takeSetupLock(platform.places);
  if (!lock) {
    writeError("Mirvane: another Mirvane setup is running\n");
    return ExitStatus::failed;
  }
  return setup == QuietSetup::install ? install(platform) : remove(platform);
}

}  // namespace mirvane
