#include "system/install.h"

#include "system/windows/executable_setup.h"

#include <windows.h>
#include <shlobj.h>

#include <utility>

#include "core/app_close.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/site.h"
#include "core/steps.h"
#include "core/version.h"
#include "system/windows/copy_file.h"
#include "system/windows/installation.h"
#include "system/windows/registry.h"
#include "system/windows/self_removal.h"
#include "system/windows/settings_entry.h"
#include "system/windows/shortcuts.h"
#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

Failure notWritten(const std::wstring& key) { return "HKCU\\" + narrow(key) + ": could not be written"; }
Failure notRemoved(const std::wstring& key) { return "HKCU\\" + narrow(key) + ": could not be removed"; }

// A chosen shortcut is written over an earlier one of Mirvane's; one not chosen is
// removed if it is Mirvane's. Another program's shortcut by that name stays.
Failure placeShortcut(const std::string& link, const std::string& copy, bool wanted) {
  if (link.empty()) return wanted ? Failure("no folder for the shortcut") : std::nullopt;
  const bool ours = shortcutStartsCopy(link, copy);
  if (!ours && exists(link)) return wanted ? Failure(link + ": not Mirvane's shortcut, left in place") : std::nullopt;
  if (!wanted) return ours ? removeFile(link) : std::nullopt;
  makeDirs(parentPath(link));
  if (!writeShortcut(link, copy, kAppUserModelId)) return link + ": could not be written";
  return std::nullopt;
}

// Start at sign-in: the Run value; turned off, it goes only if it starts this copy.
// Chosen on, Task Manager's switch that turned it off goes too, or Windows would still
// not start it; turned off, the switch stays as the user left it.
Failure setRunValue(const std::string& copy, bool on) {
  if (on) {
    if (!userRegistry::setText(kRunKey, kRunValue, copyCommand(copy, L" --autostart"))) return notWritten(kRunKey);
    if (!userRegistry::removeValue(kStartupApprovedKey, kRunValue)) return notRemoved(kStartupApprovedKey);
    return std::nullopt;
  }
  const std::optional<std::wstring> run = userRegistry::text(kRunKey, kRunValue);
  if (run && startsCopy(*run, copy) && !userRegistry::removeValue(kRunKey, kRunValue)) return notRemoved(kRunKey);
  return std::nullopt;
}

// mirvane:// links open the copy, the link as its one argument.
Failure registerProtocol(const std::string& copy) {
  const std::wstring icon = L"\"" + windowsPath(copy) + L"\",0";
  if (userRegistry::setText(kProtocolKey, L"", L"URL:Mirvane") &&
      userRegistry::setText(kProtocolKey, L"URL Protocol", L"") &&
      userRegistry::setText(std::wstring(kProtocolKey) + L"\\DefaultIcon", L"", icon) &&
      userRegistry::setText(kProtocolCommandKey, L"", copyCommand(copy, L" \"%1\"")))
    return std::nullopt;
  return notWritten(kProtocolKey);
}

// A copy that carries its site sealed in needs no file, and one that an earlier copy
// left beside it goes, so that the folder shows what the copy uses. Any other copy
// finds its site beside itself, as a bundle does among its Resources: it keeps it
// when the data folder is gone.
Failure placeSiteFile(const std::string& folder, const std::string& site, bool sealed) {
  if (sealed) return removeFile(joinPath({folder, "site.url"}));
  return saveSite(folder, site);
}

// The entry of Settings -> Apps, which starts the copy's own removal, and a removal
// without questions for deployment tools.
Failure registerUninstall(const std::string& copy, const std::string& folder, const std::string& site) {
  const std::wstring key = kUninstallKey;
  const std::wstring program = windowsPath(copy);
  if (userRegistry::setText(key, L"DisplayName", L"Mirvane") &&
      userRegistry::setText(key, L"DisplayVersion", widen(programVersion)) &&
      userRegistry::setText(key, L"Publisher", L"Mirvane") &&
      userRegistry::setText(key, L"DisplayIcon", program + L",0") &&
      userRegistry::setText(key, L"InstallLocation", windowsPath(folder)) &&
      userRegistry::setText(key, L"InstallDate", installDate(localToday())) &&
      userRegistry::setText(key, L"UninstallString", copyCommand(copy, L" --uninstall")) &&
      userRegistry::setText(key, L"QuietUninstallString", copyCommand(copy, L" --uninstall --quiet")) &&
      userRegistry::setText(key, L"URLInfoAbout", widen(site)) &&
      userRegistry::setNumber(key, L"EstimatedSize", folderSizeInKiB(folder)) &&
      userRegistry::setNumber(key, L"NoModify", 1) && userRegistry::setNumber(key, L"NoRepair", 1))
    return std::nullopt;
  return notWritten(key);
}

}  // namespace

ExecutableSetup::ExecutableSetup(const Platform& platform, std::string site)
    : platform_(platform), at_(installation(platform.places)), site_(std::move(site)) {}

Failure ExecutableSetup::findSource() {
  if (at_.copy.empty() || platform_.places.executable.empty()) return "";
  return std::nullopt;
}

Failure ExecutableSetup::prepare() {
  // What cannot be made or cleared here shows in the copy that follows.
  makeDirs(platform_.places.installDir);
  clearAside(at_.copy);
  clearRemovalRemains(platform_.places);
  return std::nullopt;
}

Failure ExecutableSetup::closeAgent() {
  // The app's windows end as a removal ends them: a window of the old copy would
  // stay beside the one the new copy opens.
  const ClosedApp closed = closeApp(platform_);
  agentRan_ = closed.agentRan;
  return closed.failed;
}

Failure ExecutableSetup::placeCopy() {
  // Run from the installed copy itself, there is nothing to copy.
  if (!sameFile(platform_.places.executable, at_.copy))
    if (Failure failed = mirvane::placeCopy(platform_, platform_.places.executable, at_.copy)) return failed;
  return placeSiteFile(parentPath(at_.copy), site_, !platform_.places.sealedSite.empty());
}

Failure ExecutableSetup::clearDownloadMark() {
  if (mirvane::clearDownloadMark(at_.copy)) return std::nullopt;
  return at_.copy + ":Zone.Identifier: could not be removed";
}

Failure ExecutableSetup::placeShortcuts(const Options& opts) {
  if (Failure failed = placeShortcut(at_.startMenuLink, at_.copy, option(opts, "startmenu"))) return failed;
  return placeShortcut(at_.desktopLink, at_.copy, option(opts, "desktop"));
}

Failure ExecutableSetup::writeRegistrations(const std::string& site, const Options& opts) {
  if (Failure failed = setRunValue(at_.copy, option(opts, "autostart"))) return failed;
  if (Failure failed = registerProtocol(at_.copy)) return failed;
  if (Failure failed = registerUninstall(at_.copy, platform_.places.installDir, site)) return failed;
  // Explorer reads the protocol and the icons again.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return std::nullopt;
}

InstallResult runInstallation(const Platform& platform, const std::string& site, const Options& opts, Job& progress) {
  ExecutableSetup setup(platform, site);
  const bool done = runSteps(executableInstallation(setup, {platform.places.dataDir, site, opts}), progress);
  return {done ? std::optional(setup.copy()) : std::nullopt, setup.agentRan()};
}

}  // namespace mirvane
