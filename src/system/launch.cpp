#include "system/launch.h"

#include <unistd.h>

#include <string_view>

#include "core/paths.h"
#include "core/site.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

constexpr std::string_view kMissingSite =
    "Mirvane: site adresi bulunamad\u0131. L\u00fctfen uygulamay\u0131 sitenin \u0130ndir sayfas\u0131ndan "
    "yeniden indir.\n";

// The first candidate that yields an address.
std::string findSite(const Places& places) {
  for (const std::string& candidate : sitePaths(places.executable, places.dataDir)) {
    std::string site = siteFromFile(candidate);
    if (!site.empty()) return site;
  }
  return "";
}

}  // namespace

std::unique_ptr<AgentTasks> launch(const Platform& platform, const Argv& args) {
  const std::string site = findSite(platform.places);
  if (site.empty()) {
    // One write, so the message never interleaves with anything else.
    (void)!::write(STDERR_FILENO, kMissingSite.data(), kMissingSite.size());
    return nullptr;
  }
  saveSite(platform.places.dataDir, site);

  if (wantsWizard(platform.places, args)) {
    wizard(platform, site);
    return nullptr;
  }

  const Argv withEvent = withLaunchEvent(args, platform.events.first(platform.timings.launchEventWait));
  return agentMode(platform, site, startAddress(site, withEvent), hasArg(args, "--autostart"));
}

}  // namespace mirvane
