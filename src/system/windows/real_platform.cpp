/*
 * Assembles the Platform from the caller's runner, clock and event source and from the places
 * worked out from the executable's path and the user's folders.
 */
#include "system/real_platform.h"

#include <windows.h>
#include <shlobj.h>

#include <utility>

#include "core/agent_client.h"
#include "system/end_process.h"
#include "system/exe_path.h"
#include "system/windows/sealed_site.h"
#include "system/windows/windows_paths.h"
#include "system/windows/windows_places.h"

namespace mirvane {

Platform realPlatform(ProcessRunner& runner, Clock& clock, AppEventSource& events) {
  const KnownFolders folders{knownFolder(FOLDERID_Profile), knownFolder(FOLDERID_LocalAppData), temporaryFolder()};
  Places places = windowsPlaces(executablePath(), folders);
  // Must precede the return, which moves places into the Platform.
  places.sealedSite = sealedSite();
  // endProcess becomes the platform's way to exit.
  return {runner, clock, events, std::move(places), Timings{}, kAgentPort, endProcess};
}

}  // namespace mirvane
