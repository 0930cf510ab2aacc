#include "system/browser.h"

#include "core/files.h"
#include "core/paths.h"

namespace mirvane {
namespace {

// In order of preference; each is looked for as "<name>.app".
constexpr std::string_view kBrowsers[] = {
    "Google Chrome", "Microsoft Edge", "Brave Browser", "Chromium", "Vivaldi", "Arc", "Opera",
};

}  // namespace

std::optional<Browser> findBrowser(const Places& places) {
  const std::string_view folders[] = {places.applications, places.homeApplications};
  for (std::string_view name : kBrowsers) {
    for (std::string_view folder : folders) {
      if (folder.empty()) continue;
      std::string bundle = joinPath({folder, std::string(name) + ".app"});
      if (isDir(bundle)) return Browser{{"open", "-na", bundle, "--args"}};
    }
  }
  return std::nullopt;
}

OpenedWindow openWindow(const Platform& platform, const std::string& address, const std::string& profile,
                        const Argv& extra) {
  auto found = findBrowser(platform.places);
  if (!found) {
    openDefault(platform, address);
    return {};
  }
  Argv argv = found->cmd;
  argv.insert(argv.end(), {"--app=" + address, "--user-data-dir=" + profile, "--no-first-run",
                           "--no-default-browser-check", "--class=Mirvane", "--disable-features=Translate"});
  argv.insert(argv.end(), extra.begin(), extra.end());
  auto process = platform.runner.start(argv);
  if (!process) {
    openDefault(platform, address);
    return {};
  }
  return {std::move(process), true};
}

void openDefault(const Platform& platform, const std::string& address) { platform.runner.start({"open", address}); }

bool windowOpen(const Platform& platform, const std::string& profile) {
  auto list = platform.runner.capture({"ps", "-axo", "command="});
  return list && list->find(profile) != std::string::npos;
}

}  // namespace mirvane

