#include "system/launch.h"

#include <unistd.h>

#include <string_view>

#include "core/paths.h"
#include "core/site.h"
#include "core/start_address.h"
#include "system/agent_mode.h"
#include "system/exe_path.h"
#include "system/fd_limit.h"
#include "system/platform.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

constexpr std::string_view kMissingSite =
    "Mirvane: site adresi bulunamad\u0131. L\u00fctfen uygulamay\u0131 sitenin \u0130ndir sayfas\u0131ndan "
    "yeniden indir.\n";

// The first candidate that yields an address.
std::string findSite(const std::string& exePath) {
  for (const std::string& candidate : sitePaths(exePath)) {
    std::string site = siteFromFile(candidate);
    if (!site.empty()) return site;
  }
  return "";
}

}  // namespace

void launch(int argc, char** argv) {
  raiseFileLimit();
  Platform& platform = realPlatform();
  const std::string exePath = executablePath();
  const Args args(argv + 1, argv + argc);

  siteURL = findSite(exePath);
  if (siteURL.empty()) {
    // One write, so the message never interleaves with anything else.
    (void)!::write(STDERR_FILENO, kMissingSite.data(), kMissingSite.size());
    return;
  }
  saveSite(dataDir());

  if (wantsWizard(exePath, args, platform.places)) {
    wizard(platform, exePath);
    return;
  }

  agentMode(platform, startAddress(siteURL, args), args);
}

}  // namespace mirvane
