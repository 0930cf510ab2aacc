#pragma once
// The installation as it lies on disk: where copies of the bundle go, what is found
// there, and the choices the installation has stored. Read by the wizard to tell the
// page about an earlier installation, and by the removal to know what to remove.
#include <string>
#include <string_view>
#include <vector>

#include "core/argv.h"
#include "core/failure.h"
#include "core/options.h"
#include "core/places.h"

namespace mirvane {

// The bundle identifier every Mirvane bundle carries in its Info.plist.
inline constexpr std::string_view kBundleId = "app.mirvane.desktop";

// The folders a copy is installed into, in the order they are tried: on Windows the
// one per-user install folder; on the Mac the system's Applications folder, then the
// home's (none without a home).
std::vector<std::string> installFolders(const Places& places);
// The installed bundle's path in each of those folders.
std::vector<std::string> installPaths(const Places& places);

// The LaunchAgent that starts the installed copy at login; "" without a home.
std::string launchAgentPath(const std::string& home);

// What an install path holds, looked at without following a link at the path itself.
enum class Entry { none, mirvane, link, other };
Entry entryAt(const std::string& path);

// Whether the bundle at path (links followed) names itself Mirvane in its Info.plist.
bool isMirvaneBundle(const std::string& bundle);
// Whether path (not a link) holds a bundle with an Info.plist that can be read and
// does not name Mirvane: another program's.
bool isOtherBundle(const std::string& path);
// The version in the bundle's Info.plist (links followed); "" when none is given.
std::string bundleVersion(const std::string& bundle);

// The first install path that holds a Mirvane bundle, links followed, or on Windows
// the installed executable; "" for none.
std::string foundCopy(const Places& places);

// The command that starts a new process of the installed copy with args: on a Mac
// through `open`, which starts a new process even where one of that bundle runs; on
// Windows the copy itself.
Argv startCopy(const Places& places, const std::string& copy, const Argv& args);

// Keeps the choices of games and autostart in prefs.json in the data folder, with
// the file's other fields as they were. None once written; else why not.
Failure storeChoices(const std::string& dataDir, const Options& opts);

}  // namespace mirvane
