#include "system/posix/mac_places.h"

#include "core/paths.h"

namespace mirvane {

Places systemPlaces(std::string_view executable, std::string_view home, std::string_view tmpdir) {
  // A relative HOME would put every folder inside it wherever the program happened to
  // be started, and hand other programs paths that may read as options ("-x/..."):
  // it counts as none.
  if (!home.starts_with('/')) home = {};
  Places places;
  places.executable = executable;
  places.home = home;
  // Without a home the data directory is relative, taken against the working folder.
  // A relative Applications folder, though, would let an installation or a browser
  // search land wherever the program happened to be started: there is none.
  places.dataDir = joinPath({home, "Library", "Application Support", "Mirvane"});
  places.profileDir = joinPath({places.dataDir, "Profile"});
  places.wizardProfileDir = joinPath({tmpdir.empty() ? "/tmp" : tmpdir, "mirvane-setup-ui"});
  places.applications = "/Applications";
  if (!home.empty()) places.homeApplications = joinPath({home, "Applications"});
  places.lsregister =
      "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister";
  places.copyName = "Mirvane.app";
  return places;
}

}  // namespace mirvane
