#include "system/launch.h"

#include <string_view>

#include "system/invite_hand_over.h"
#include "core/paths.h"
#include "core/site.h"
#include "core/start_address.h"
#include "system/missing_site.h"
#include "system/wizard.h"

namespace mirvane {

// A sealed address, if the copy carries one, and nothing else: no site.url that
// anyone drops beside a signed download or into the data folder may redirect it.
// Else the first candidate file that yields a site.
std::optional<Site> findSite(const Places& places) {
  if (!places.sealedSite.empty()) return Site::parse(places.sealedSite);
  for (const std::string& candidate : sitePaths(places.executable, places.dataDir))
    if (std::optional<Site> site = siteFromFile(candidate)) return site;
  return std::nullopt;
}

namespace {

// Whether this setup run was started by an invite link that belongs to the installed
// copy, and that copy has it now.
bool passedLaunchInvite(const Platform& platform) {
  const std::optional<AppEvent> event = platform.events.launchEvent(platform.timings.launchEventWait);
  const std::optional<Argv> command = event ? inviteHandOver(platform.places, *event) : std::nullopt;
  if (command) handOver(platform, *command);
  return command.has_value();
}

}  // namespace

std::unique_ptr<AgentTasks> launch(const Platform& platform, const Argv& args) {
  const std::optional<Site> site = findSite(platform.places);
  if (site) saveSite(platform.places.dataDir, site->address());

  // Any copy, the installed one included, removes Mirvane when asked to: the removal
  // needs no site, so a copy that has lost its own can still be taken off the machine.
  if (hasArg(args, "--uninstall")) {
    wizard(platform, site ? site->address() : std::string(), WizardStart::uninstall);
    return nullptr;
  }
  if (!site) {
    tellMissingSite();
    return nullptr;
  }
  if (wantsWizard(platform.places, args)) {
    if (!passedLaunchInvite(platform)) wizard(platform, site->address());
    return nullptr;
  }

  const Argv withEvent = withLaunchEvent(args, platform.events.launchEvent(platform.timings.launchEventWait));
  return runAgent(platform, *site, startAddress(*site, withEvent), hasArg(args, "--autostart"));
}

}  // namespace mirvane
