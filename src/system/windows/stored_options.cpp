/*
 * Reads an installation's current settings back from the registry, its shortcuts and the saved
 * preferences, counting an entry only when it starts the installed copy.
 */
#include "core/prefs.h"
#include "system/install.h"
#include "system/windows/installation.h"
#include "system/windows/registry.h"
#include "text/utf16.h"

namespace mirvane {

Options storedOptions(const Places& places) {
  const Installation at = installation(places);
  const std::optional<std::wstring> run = userRegistry::text(kRunKey, kRunValue);
  // A Run value that starts another program reads as autostart off, and so does Mirvane's own once
  // startup is switched off beside it.
  return {
      {"autostart", run && startsCopy(*run, at.copy) && !startupSwitchedOff()},
      {"desktop", shortcutStartsCopy(at.desktopLink, at.copy)},
      {"games", loadPrefs(places.dataDir).games},
      {"launch", true},
      {"startmenu", shortcutStartsCopy(at.startMenuLink, at.copy)},
  };
}

std::string installedVersion(const Places& places) {
  const std::string copy = installation(places).copy;
  const std::optional<std::wstring> uninstall = userRegistry::text(kUninstallKey, L"UninstallString");
  // Another program's uninstall entry gives "", so its DisplayVersion is not taken for this
  // copy's.
  if (!uninstall || !startsCopy(*uninstall, copy)) return "";
  return narrow(userRegistry::text(kUninstallKey, L"DisplayVersion").value_or(L""));
}

}  // namespace mirvane
