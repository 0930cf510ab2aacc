#include "system/installed_copy.h"

#include "core/files.h"
#include "core/paths.h"
#include "system/windows/installation.h"

namespace mirvane {

InstalledCopy findInstalledCopy(const Places& places) {
  const std::string copy = installation(places).copy;
  // An executable carries no identifier to check: what lies in Mirvane's own folder
  // under Mirvane's name is the copy. Its version is the one its Settings entry gives.
  InstalledCopy found{.present = false, .path = "", .version = installedVersion(places)};
  if (copy.empty() || !exists(copy)) return found;
  found.present = true;
  if (!isDir(copy)) found.path = copy;
  return found;
}

std::string installFolder(const Places& places) { return places.installDir; }

Options defaultOptions() {
  return {{"autostart", false}, {"desktop", true}, {"games", true}, {"launch", true}, {"startmenu", true}};
}

Argv startCopy(const std::string& copy, const Argv& args) {
  Argv command{copy};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

bool runsAsInstalledCopy(const Places& places) {
  // Every copy of the executable but the installed one sets up, wherever it was saved
  // and however its path names the installed one (a short name, a junction); one of
  // unknown path runs as the companion, as on the Mac.
  return places.executable.empty() || sameFile(places.executable, installation(places).copy);
}

}  // namespace mirvane
