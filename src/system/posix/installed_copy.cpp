#include "system/installed_copy.h"

#include "core/files.h"
#include "core/paths.h"
#include "system/posix/bundles.h"

namespace mirvane {
namespace {

// Whether path lies inside folder; an empty folder holds nothing.
bool inside(const std::string& path, const std::string& folder) {
  // The slash belongs to the prefix: /Applicationsx/Mirvane.app is not inside.
  return !folder.empty() && path.starts_with(folder + "/");
}

}  // namespace

InstalledCopy findInstalledCopy(const Places& places) {
  InstalledCopy found;
  for (const std::string& path : installPaths(places)) {
    found.present = found.present || exists(path);
    // The first Mirvane bundle, links followed: the system folder's comes first.
    if (found.path.empty() && isMirvaneBundle(path)) found.path = path;
  }
  if (!found.path.empty()) found.version = bundleVersion(found.path);
  return found;
}

std::string installFolder(const Places& places) { return places.applications; }

Options defaultOptions() {
  return {{"autostart", false}, {"desktop", false}, {"games", true}, {"launch", true}, {"startmenu", false}};
}

Argv startCopy(const std::string& copy, const Argv& args) {
  Argv command{"open", "-n", copy};
  if (!args.empty()) command.push_back("--args");
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

bool runsAsInstalledCopy(const Places& places) {
  // A bundle in either Applications folder is installed, whichever copy it is; an
  // executable in no bundle runs as the companion.
  const std::string bundle = bundlePath(places.executable);
  return bundle.empty() || inside(bundle, places.applications) || inside(bundle, places.homeApplications);
}

}  // namespace mirvane
