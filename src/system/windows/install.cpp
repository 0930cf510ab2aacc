#include "system/install.h"

#include <windows.h>
#include <shlobj.h>

#include <filesystem>

#include "core/agent_quit.h"
#include "core/files.h"
#include "core/installed.h"
#include "core/paths.h"
#include "core/site.h"
#include "core/version.h"
#include "system/windows/copy_file.h"
#include "system/windows/installation.h"
#include "system/windows/registry.h"
#include "system/windows/self_removal.h"
#include "system/windows/shortcuts.h"
#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

using Failure = std::optional<std::string>;

Failure notWritten(const std::wstring& key) { return "HKCU\\" + narrow(key) + ": could not be written"; }

// A chosen shortcut is written over an earlier one of Mirvane's; one not chosen is
// removed if it is Mirvane's. Another program's shortcut by that name stays.
Failure placeShortcut(const std::string& link, const std::string& copy, bool wanted) {
  if (link.empty()) return wanted ? Failure("no folder for the shortcut") : std::nullopt;
  const bool ours = shortcutStartsCopy(link, copy);
  if (!ours && exists(link)) return wanted ? Failure(link + ": not Mirvane's shortcut, left in place") : std::nullopt;
  if (!wanted) {
    if (ours) removeFile(link);
    return std::nullopt;
  }
  makeDirs(parentPath(link));
  if (!writeShortcut(link, copy, kAppUserModelId)) return link + ": could not be written";
  return std::nullopt;
}

Failure placeShortcuts(const Installation& at, const Options& opts) {
  if (Failure failed = placeShortcut(at.startMenuLink, at.copy, option(opts, "startmenu"))) return failed;
  return placeShortcut(at.desktopLink, at.copy, option(opts, "desktop"));
}

// Start at sign-in: the Run value; turned off, it goes only if it starts this copy.
Failure setRunValue(const std::string& copy, bool on) {
  if (on) {
    if (userRegistry::setText(kRunKey, kRunValue, copyCommand(copy, L" --autostart"))) return std::nullopt;
    return notWritten(kRunKey);
  }
  const std::optional<std::wstring> run = userRegistry::text(kRunKey, kRunValue);
  if (run && startsCopy(*run, copy) && !userRegistry::removeValue(kRunKey, kRunValue))
    return "HKCU\\" + narrow(kRunKey) + ": could not be removed";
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

unsigned long sizeInKiB(const std::string& file) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(std::filesystem::path(widen(file)), error);
  return error ? 0 : static_cast<unsigned long>((bytes + 1023) / 1024);
}

// The entry of Settings -> Apps, which starts the copy's own removal.
Failure registerUninstall(const std::string& copy, const std::string& folder, const std::string& site) {
  const std::wstring key = kUninstallKey;
  const std::wstring program = windowsPath(copy);
  if (userRegistry::setText(key, L"DisplayName", L"Mirvane") &&
      userRegistry::setText(key, L"DisplayVersion", widen(programVersion)) &&
      userRegistry::setText(key, L"Publisher", L"Mirvane") &&
      userRegistry::setText(key, L"DisplayIcon", program + L",0") &&
      userRegistry::setText(key, L"InstallLocation", windowsPath(folder)) &&
      userRegistry::setText(key, L"UninstallString", copyCommand(copy, L" --uninstall")) &&
      userRegistry::setText(key, L"URLInfoAbout", widen(site)) &&
      userRegistry::setNumber(key, L"EstimatedSize", sizeInKiB(copy)) &&
      userRegistry::setNumber(key, L"NoModify", 1) && userRegistry::setNumber(key, L"NoRepair", 1))
    return std::nullopt;
  return notWritten(key);
}

Failure registerCopy(const Installation& at, const std::string& folder, const std::string& site,
                     const Options& opts) {
  if (Failure failed = setRunValue(at.copy, option(opts, "autostart"))) return failed;
  if (Failure failed = registerProtocol(at.copy)) return failed;
  if (Failure failed = registerUninstall(at.copy, folder, site)) return failed;
  // Explorer reads the protocol and the icons again.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> macInstall(const Platform& platform, const std::string& site, const Options& opts,
                                      Job& progress) {
  const Places& places = platform.places;
  const Installation at = installation(places);
  progress.reset();
  if (at.copy.empty() || places.executable.empty()) {
    progress.fail("e_dir|");
    return std::nullopt;
  }
  progress.set("s_prep", 6);
  makeDirs(places.installDir);
  clearAside(at.copy);
  clearRemovalRemains();

  progress.set("s_close", 14);
  if (Failure failed = quitAgent(platform)) {
    progress.fail("s_close|" + *failed);
    return std::nullopt;
  }

  progress.set("s_copy", 30);
  // Run from the installed copy itself, there is nothing to copy.
  if (!samePath(places.executable, at.copy)) {
    if (Failure failed = placeCopy(platform, places.executable, at.copy)) {
      progress.fail("e_copy|" + *failed);
      return std::nullopt;
    }
  }
  if (!clearDownloadMark(at.copy)) {
    progress.fail("e_copy|" + at.copy + ":Zone.Identifier: could not be removed");
    return std::nullopt;
  }

  progress.set("s_cfg", 50);
  saveSite(places.dataDir, site);
  storeChoices(places.dataDir, opts);

  progress.set("s_short", 65);
  if (Failure failed = placeShortcuts(at, opts)) {
    progress.fail("s_short|" + *failed);
    return std::nullopt;
  }

  progress.set("s_reg", 82);
  if (Failure failed = registerCopy(at, places.installDir, site, opts)) {
    progress.fail("s_reg|" + *failed);
    return std::nullopt;
  }

  progress.set("s_done", 100);
  progress.finish();
  return at.copy;
}

}  // namespace mirvane
