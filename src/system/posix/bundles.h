#pragma once
// The Mac's application bundles as they lie on disk: where copies go, how a bundle
// names itself in its Info.plist, and the LaunchAgent that starts one at login.
#include <string>
#include <string_view>
#include <vector>

#include "core/places.h"

namespace mirvane {

// The bundle identifier every Mirvane bundle carries in its Info.plist.
inline constexpr std::string_view kBundleId = "app.mirvane.desktop";

// The folders a copy is installed into, in the order they are tried: the system's
// Applications folder, then the home's (none without a home).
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

}  // namespace mirvane
