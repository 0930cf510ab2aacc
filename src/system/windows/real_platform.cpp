#include "system/real_platform.h"

#include <windows.h>
#include <shlobj.h>

#include "core/agent_client.h"
#include "core/paths.h"
#include "system/end_process.h"
#include "system/exe_path.h"
#include "system/windows/windows_paths.h"

namespace mirvane {
namespace {

// The data folder and the install folder in %LOCALAPPDATA%, where a user installs
// without admin rights; no Applications folders, as the installation on Windows is not
// a bundle's copy.
Places windowsPlaces() {
  Places places;
  places.executable = executablePath();
  places.home = knownFolder(FOLDERID_Profile);
  const std::string local = knownFolder(FOLDERID_LocalAppData);
  if (!local.empty()) {
    places.dataDir = joinPath({local, "Mirvane"});
    places.installDir = joinPath({local, "Programs", "Mirvane"});
  }
  places.profileDir = joinPath({places.dataDir, "Profile"});
  places.wizardProfileDir = joinPath({temporaryFolder(), "mirvane-setup-ui"});
  places.bundleName = "Mirvane.exe";
  return places;
}

}  // namespace

Platform realPlatform(ProcessRunner& runner, Clock& clock, AppEventSource& events) {
  return {runner, clock, events, windowsPlaces(), Timings{}, kAgentPort, endProcess};
}

}  // namespace mirvane
