#include "system/uninstall.h"

#include <windows.h>
#include <shlobj.h>

#include "core/agent_quit.h"
#include "core/files.h"
#include "core/folder_processes.h"
#include "core/paths.h"
#include "system/windows/installation.h"
#include "system/windows/registry.h"
#include "system/windows/remove_tree.h"
#include "system/windows/self_removal.h"
#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

using Failure = std::optional<std::string>;

Failure closeAll(const Platform& platform) {
  // The agent first: while it runs it may open a window again.
  if (Failure failed = quitAgent(platform)) return failed;
  // A browser keeps writing into its profile folder until it ends, and a window left
  // open would keep the user signed in to the site.
  if (!endProcessesHolding(platform, platform.places.profileDir, platform.timings.windowEndBound))
    return "a Mirvane window did not close";
  return std::nullopt;
}

// A shortcut goes only when it starts Mirvane's copy: one by that name that starts
// something else is the user's.
Failure removeShortcuts(const Installation& at) {
  for (const std::string& link : {at.startMenuLink, at.desktopLink}) {
    if (!shortcutStartsCopy(link, at.copy)) continue;
    if (!DeleteFileW(windowsPath(link).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
      return link + ": could not be removed";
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

Failure unregister(const std::string& copy) {
  if (Failure failed = removeIfStartsCopy(kRunKey, kRunValue, kRunKey, kRunValue, copy)) return failed;
  if (Failure failed = removeIfStartsCopy(kProtocolKey, L"", kProtocolCommandKey, L"", copy)) return failed;
  if (Failure failed = removeIfStartsCopy(kUninstallKey, L"", kUninstallKey, L"UninstallString", copy)) return failed;
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return std::nullopt;
}

bool runsFrom(const Places& places, const std::string& folder) {
  return samePath(parentPath(places.executable), folder);
}

Failure removeFiles(const Places& places, bool keep) {
  // Run from the installed copy, the copy first moves out of the folder it removes;
  // after a failure further on, Try again finds it moved already.
  if (runsFrom(places, places.installDir)) {
    if (exists(places.executable))
      if (Failure failed = moveSelfAside()) return failed;
    if (!startCleanup()) return "the clean-up of the moved copy could not start";
  }
  if (Failure failed = removeTreeHere(places.installDir)) return failed;
  if (keep) return std::nullopt;
  return removeTreeHere(places.dataDir);
}

}  // namespace

bool macUninstall(const Platform& platform, const Options& opts, Job& progress) {
  const Places& places = platform.places;
  const Installation at = installation(places);
  progress.reset();
  progress.set("u_close", 10);
  // Without its folders, nothing of the installation can be told apart.
  if (at.copy.empty() || places.dataDir.empty()) {
    progress.fail("u_close|the user's local application data folder is unknown: nothing was removed");
    return false;
  }
  clearRemovalRemains();
  if (Failure failed = closeAll(platform)) {
    progress.fail("u_close|" + *failed);
    return false;
  }

  progress.set("u_short", 30);
  if (Failure failed = removeShortcuts(at)) {
    progress.fail("u_short|" + *failed);
    return false;
  }

  progress.set("u_reg", 50);
  if (Failure failed = unregister(at.copy)) {
    progress.fail("u_reg|" + *failed);
    return false;
  }

  progress.set("u_files", 70);
  if (Failure failed = removeFiles(places, option(opts, "keep"))) {
    progress.fail("u_files|" + *failed);
    return false;
  }

  progress.set("u_done", 100);
  progress.finish();
  return true;
}

}  // namespace mirvane
