// Where a Mac keeps its browsers, its default handler, and its process list through
// `ps`; Linux runs the same with the stand-ins of those programs.
#include "system/browser.h"

#include <algorithm>

#include "core/files.h"
#include "core/paths.h"
#include "core/process_list.h"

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

void openDefault(const Platform& platform, const std::string& address) { platform.runner.start({"open", address}); }

bool windowOpen(const Platform& platform, const std::string& profile) {
  const std::optional<ProcessList> processes = platform.runner.listProcesses();
  if (!processes) return false;
  return std::any_of(processes->begin(), processes->end(), [&profile](const ListedProcess& process) {
    return process.command.find(profile) != std::string::npos;
  });
}

}  // namespace mirvane

