#include "system/real_platform.h"

#include <windows.h>
#include <shlobj.h>

#include "core/agent_client.h"
#include "system/end_process.h"
#include "system/exe_path.h"
#include "system/windows/windows_paths.h"
#include "system/windows/windows_places.h"

namespace mirvane {

Platform realPlatform(ProcessRunner& runner, Clock& clock, AppEventSource& events) {
  const KnownFolders folders{knownFolder(FOLDERID_Profile), knownFolder(FOLDERID_LocalAppData), temporaryFolder()};
  return {runner, clock, events, windowsPlaces(executablePath(), folders), Timings{}, kAgentPort, endProcess};
}

}  // namespace mirvane
