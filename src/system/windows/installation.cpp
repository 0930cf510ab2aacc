#include "system/windows/installation.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "core/paths.h"
#include "core/windows/scoped_handle.h"
#include "system/windows/registry.h"
#include "system/windows/shortcuts.h"
#include "system/windows/windows_paths.h"

namespace mirvane {
namespace {

std::string linkIn(REFKNOWNFOLDERID folder) {
  const std::string path = knownFolder(folder);
  return path.empty() ? "" : joinPath({path, "Mirvane.lnk"});
}

}  // namespace

Installation installation(const Places& places) {
  return {
      .copy = places.installDir.empty() ? "" : joinPath({places.installDir, places.copyName}),
      .startMenuLink = linkIn(FOLDERID_Programs),
      .desktopLink = linkIn(FOLDERID_Desktop),
  };
}

std::wstring copyCommand(const std::string& copy, const std::wstring& rest) {
  return L"\"" + windowsPath(copy) + L"\"" + rest;
}

bool startsCopy(const std::wstring& command, const std::string& copy) {
  // An empty line would be split into this program's own path.
  if (command.empty() || copy.empty()) return false;
  int count = 0;
  const LocalMemory<LPWSTR> arguments(CommandLineToArgvW(command.c_str(), &count));
  return arguments && count > 0 && samePath(programPath(arguments.get()[0]), copy);
}

bool startupSwitchedOff() {
  // Task Manager writes 12 bytes, the time it was switched after the first; the first
  // byte's lowest bit marks the entry off (2 or 6 on, 3 or 7 off). Windows starts an
  // entry whose value is missing or unreadable, and so it reads as on here.
  const std::optional<std::vector<unsigned char>> value = userRegistry::binary(kStartupApprovedKey, kRunValue);
  return value && !value->empty() && ((*value)[0] & 1) != 0;
}

bool shortcutStartsCopy(const std::string& link, const std::string& copy) {
  const std::optional<std::string> target = shortcutTarget(link);
  return target && samePath(*target, copy);
}

}  // namespace mirvane
