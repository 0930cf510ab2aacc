/*
 * Answers from the disk on each call and keeps no state. Install paths follow the order of the
 * folder list, and what lies at a path is judged by its file type first, then by the identifier in
 * its Info.plist.
 */
#include "system/posix/bundles.h"

#include <filesystem>
#include <optional>

#include "core/files.h"
#include "core/paths.h"
#include "core/plist.h"

namespace mirvane {
namespace {

std::string infoPlistString(const std::string& bundle, std::string_view key) {
  std::optional<std::string> plist = readFile(joinPath({bundle, "Contents", "Info.plist"}));
  // An unreadable plist and a missing key both give "", which never equals kBundleId.
  if (!plist) return "";
  return plistString(*plist, key).value_or("");
}

}  // namespace

std::vector<std::string> installFolders(const Places& places) {
  std::vector<std::string> folders{places.applications};
  if (!places.homeApplications.empty()) folders.push_back(places.homeApplications);
  return folders;
}

std::vector<std::string> installPaths(const Places& places) {
  std::vector<std::string> paths;
  for (const std::string& folder : installFolders(places)) paths.push_back(joinPath({folder, places.copyName}));
  return paths;
}

std::string launchAgentPath(const std::string& home) {
  if (home.empty()) return "";
  return joinPath({home, "Library", "LaunchAgents", std::string(kBundleId) + ".plist"});
}

Entry entryAt(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  // A path that cannot be examined, for lack of permission say, also counts as none.
  if (error || !std::filesystem::exists(status)) return Entry::none;
  // Tested before the bundle check, which follows links: a link to a Mirvane bundle is link, not
  // mirvane.
  if (std::filesystem::is_symlink(status)) return Entry::link;
  if (std::filesystem::is_directory(status) && isMirvaneBundle(path)) return Entry::mirvane;
  return Entry::other;
}

bool isMirvaneBundle(const std::string& bundle) { return infoPlistString(bundle, "CFBundleIdentifier") == kBundleId; }

bool isOtherBundle(const std::string& path) {
  // Entry::other also covers plain files and folders without a plist, so the plist must be
  // readable too.
  return entryAt(path) == Entry::other && readFile(joinPath({path, "Contents", "Info.plist"})).has_value();
}

std::string bundleVersion(const std::string& bundle) { return infoPlistString(bundle, "CFBundleShortVersionString"); }

}  // namespace mirvane
