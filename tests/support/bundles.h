#pragma once
// Bundles laid out the way the removal, the wizard and the hand-over find them: an
// executable and an Info.plist that says whose bundle it is and which version.
#include <string>
#include <string_view>

#include "core/files.h"
#include "core/version.h"
#include "system/posix/bundles.h"

namespace mirvane::test {

inline std::string infoPlist(std::string_view id, std::string_view version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "  <key>CFBundleIdentifier</key>\n  <string>" + std::string(id) + "</string>\n"
         "  <key>CFBundleShortVersionString</key>\n  <string>" + std::string(version) + "</string>\n"
         "</dict>\n</plist>\n";
}

inline void layBundle(const std::string& path, std::string_view id = kBundleId, std::string_view version = programVersion) {
  makeDirs(path + "/Contents/MacOS");
  writeFile(path + "/Contents/MacOS/Mirvane", "build");
  writeFile(path + "/Contents/Info.plist", infoPlist(id, version));
}

}  // namespace mirvane::test
