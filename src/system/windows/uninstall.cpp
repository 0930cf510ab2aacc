#include "system/uninstall.h"

#include "system/windows/executable_setup.h"

#include <windows.h>
#include <shlobj.h>

#include "core/app_close.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/steps.h"
#include "system/windows/installation.h"
#include "system/windows/registry.h"
#include "system/windows/self_removal.h"
#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

// A shortcut goes only when it starts Mirvane's copy: one by that name that starts
// something else is the user's.
Failure removeShortcuts(const Installation& at) {
  for (const std::string& link : {at.startMenuLink, at.desktopLink}) {
    if (!shortcutStartsCopy(link, at.copy)) continue;
    if (Failure failed = removeFile(link)) return failed;
  }
  return std::nullopt;
}

// Removes the value, or with an empty name the key, when the command in commandKey's
// commandName starts the copy; anything else there is another program's.
Failure removeIfStartsCopy(const std::wstring& key, const std::wstring& name, const std::wstring& commandKey,
                           const std::wstring& commandName, const std::string& copy) {
  const std::optional<std::wstring> command = userRegistry::text(commandKey, commandName);
  if (!command || !startsCopy(*command, copy)) return std::nullopt;
  const bool removed = name.empty() ? userRegistry::removeKey(key) : userRegistry::removeValue(key, name);
  if (removed) return std::nullopt;
  return "HKCU\\" + narrow(key) + ": could not be removed";
}

// Task Manager's switch belongs to the Run value of its name: it goes with Mirvane's,
// or alone when no Run value is left (an update that turned start at sign-in off
// leaves it), but stays beside another program's.
Failure removeStartupSwitch(const std::string& copy) {
  const std::optional<std::wstring> run = userRegistry::text(kRunKey, kRunValue);
  if (run && !startsCopy(*run, copy)) return std::nullopt;
  if (userRegistry::removeValue(kStartupApprovedKey, kRunValue)) return std::nullopt;
  return "HKCU\\" + narrow(kStartupApprovedKey) + ": could not be removed";
}

Failure unregister(const std::string& copy) {
  // Before the Run value, which tells whose the switch is.
  if (Failure failed = removeStartupSwitch(copy)) return failed;
  if (Failure failed = removeIfStartsCopy(kRunKey, kRunValue, kRunKey, kRunValue, copy)) return failed;
  if (Failure failed = removeIfStartsCopy(kProtocolKey, L"", kProtocolCommandKey, L"", copy)) return failed;
  if (Failure failed = removeIfStartsCopy(kUninstallKey, L"", kUninstallKey, L"UninstallString", copy)) return failed;
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return std::nullopt;
}

// left: the moved copy when no helper runs to delete it (a policy may forbid
// programs there), which is no reason to leave the rest in place.
Failure removeFiles(const Places& places, bool keep, std::string& left) {
  // Run from the installed copy, the copy first moves out of the folder it removes;
  // after a failure further on, Try again finds it moved already. The folder is
  // known by identity, however the program's path spells it (a short name, a
  // junction), and it is still there when the copy has moved out.
  left.clear();
  if (sameFile(parentPath(places.executable), places.installDir)) {
    const std::string place = removalPlace(places);
    if (exists(places.executable))
      if (Failure failed = moveSelfAside(places, place)) return failed;
    if (!startCleanup(place)) left = movedCopy(place);
  }
  if (Failure failed = removeTree(places.installDir)) return failed;
  if (keep) return std::nullopt;
  return removeTree(places.dataDir);
}

}  // namespace

Failure ExecutableSetup::findInstallation() {
  if (at_.copy.empty() || platform_.places.dataDir.empty())
    return "the user's local application data folder is unknown: nothing was removed";
  return std::nullopt;
}

Failure ExecutableSetup::closeRunning() {
  clearRemovalRemains(platform_.places);
  return closeApp(platform_).failed;
}

Failure ExecutableSetup::removeShortcuts() { return mirvane::removeShortcuts(at_); }

Failure ExecutableSetup::removeRegistrations() { return unregister(at_.copy); }

Failure ExecutableSetup::removeFiles(bool keep) { return mirvane::removeFiles(platform_.places, keep, left_); }

bool runRemoval(const Platform& platform, const Options& opts, Job& progress) {
  ExecutableSetup setup(platform);
  return runSteps(executableRemoval(setup, option(opts, "keep")), progress, [&setup] { return setup.left(); });
}

}  // namespace mirvane
