/*
 * Opens an address in an app window, or through the default handler when no browser is found or
 * starts.
 */
#include "system/browser.h"

namespace mirvane {

OpenedWindow openWindow(const Platform& platform, const std::string& address, const std::string& profile,
                        const Argv& extra) {
  auto found = findBrowser(platform.places);
  if (!found) {
    openDefault(platform, address);
    return {};
  }
  Argv argv = found->cmd;
  // On a Mac cmd ends in "--args", so these must come after it to reach the browser rather than
  // `open`.
  argv.insert(argv.end(), {"--app=" + address, "--user-data-dir=" + profile, "--no-first-run",
                           "--no-default-browser-check", "--class=Mirvane", "--disable-features=Translate"});
  argv.insert(argv.end(), extra.begin(), extra.end());
  if (!platform.runner.start(argv)) {
    openDefault(platform, address);
    return {};
  }
  return {true};
}

}  // namespace mirvane
