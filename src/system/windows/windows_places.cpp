/*
 * Builds the places by joining text alone, without asking the system or touching the disk.
 */
#include "system/windows/windows_places.h"

#include "core/paths.h"

namespace mirvane {

Places windowsPlaces(std::string_view executable, const KnownFolders& folders) {
  Places places;
  places.executable = executable;
  places.home = folders.profile;
  // Both stay empty when the folder is unknown, not relative paths; removal stops on an empty data
  // folder.
  if (!folders.localAppData.empty()) {
    places.dataDir = joinPath({folders.localAppData, "Mirvane"});
    places.installDir = joinPath({folders.localAppData, "Programs", "Mirvane"});
  }
  places.profileDir = joinPath({places.dataDir, "Profile"});
  places.wizardProfileDir = joinPath({folders.temporary, "mirvane-setup-ui"});
  places.copyName = "Mirvane.exe";
  return places;
}

}  // namespace mirvane
