#include "system/uninstall.h"

#include "system/posix/bundle_setup.h"
#include "system/posix/bundles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/app_close.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/steps.h"

namespace mirvane {
namespace {

std::string because(const std::string& path, int error) { return path + ": " + std::strerror(error); }

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : "";
}

// Whether the bundle the program runs from lies inside path, links followed on both
// sides: the running bundle's own path is resolved, so a path that leads to it through
// a link is that bundle, not a folder that holds it.
bool holdsRunning(const std::string& path, const std::string& running) {
  const std::string outer = realPath(path);
  const std::string inner = realPath(running);
  if (outer.empty() || inner.empty()) return false;
  return inner.starts_with(outer + "/");
}

// A Mirvane bundle as the survey found it: the file-system object, by device and
// inode, that the removal may take, whatever comes to lie at its path later.
struct Copy {
  std::string path;
  dev_t device;
  ino_t inode;
};

std::optional<Copy> copyAt(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return Copy{path, st.st_dev, st.st_ino};
}

bool sameObject(const Copy& a, const Copy& b) { return a.device == b.device && a.inode == b.inode; }

// Where a copy goes while it is removed. A removal cut short leaves its remains
// under this name, never a bundle that looks whole; the next run clears them.
std::string remainsOf(const std::string& copy) {
  return joinPath({parentPath(copy), "." + lastElement(copy) + ".removing"});
}

// Whether the tree at path holds folders only, links not followed.
bool onlyFolders(const std::string& path) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    if (!it->is_directory() || it->is_symlink()) return false;
  return !error;
}

// The remains of a removal cut short: a whole copy, or one that has lost its
// Info.plist, which goes last, and so holds empty folders only.
bool mirvanesRemains(const std::string& path) {
  const Entry entry = entryAt(path);
  return entry == Entry::mirvane || (entry == Entry::other && isDir(path) && onlyFolders(path));
}

// Removes everything in the folder but the entry kept.
Failure removeAllBut(const std::string& folder, const std::string& kept) {
  std::vector<std::string> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path().string());
  for (const std::string& entry : entries)
    if (entry != kept)
      if (Failure failed = removeTree(entry)) return failed;
  return std::nullopt;
}

// Removes a renamed copy with its Info.plist last, so that remains cut short still
// show whose they are. A Contents that is a link goes as a link, with nothing
// removed through it.
Failure removeBundle(const std::string& bundle) {
  const std::string contents = joinPath({bundle, "Contents"});
  const std::string plist = joinPath({contents, "Info.plist"});
  std::error_code error;
  if (std::filesystem::symlink_status(contents, error).type() == std::filesystem::file_type::directory) {
    if (Failure failed = removeAllBut(contents, plist)) return failed;
    if (Failure failed = removeAllBut(bundle, contents)) return failed;
    if (Failure failed = removeFile(plist)) return failed;
  }
  return removeTree(bundle);
}

// An earlier removal's remains go, if they are Mirvane's; anything else by that name
// is left and named.
Failure clearRemains(const std::string& remains, std::vector<std::string>& left) {
  if (entryAt(remains) == Entry::none) return std::nullopt;
  if (mirvanesRemains(remains)) return removeBundle(remains);
  left.push_back(remains + ": not a Mirvane bundle, left in place");
  return std::nullopt;
}

// The survey's check and the removal are apart in time: what the rename took is
// removed only if it is still the copy that was checked. Anything else goes back.
Failure removeCopy(const Copy& copy, std::vector<std::string>& left) {
  const std::string remains = remainsOf(copy.path);
  if (entryAt(remains) != Entry::none) {
    left.push_back(copy.path + ": left in place, as " + remains + " is not Mirvane's");
    return std::nullopt;
  }
  if (::rename(copy.path.c_str(), remains.c_str()) != 0) return because(copy.path, errno);
  const std::optional<Copy> renamed = copyAt(remains);
  if (renamed && sameObject(*renamed, copy) && entryAt(remains) == Entry::mirvane) return removeBundle(remains);
  if (::rename(remains.c_str(), copy.path.c_str()) != 0) return because(remains, errno);
  left.push_back(copy.path + ": changed after it was checked, left in place");
  return std::nullopt;
}

}  // namespace

struct BundleSurvey {
  std::vector<Copy> copies;         // Mirvane's bundles: unregistered and removed
  std::vector<std::string> links;   // removed as links
  std::vector<std::string> left;    // left in place, each with its reason
};

namespace {

// Adds the Mirvane bundle at path, unless an earlier install path led to the same
// one (a home Applications folder that links to the system's, or a home of "/").
void addCopy(BundleSurvey& found, const std::string& path, const std::string& running) {
  const std::optional<Copy> copy = copyAt(path);
  if (!copy) return;
  for (const Copy& counted : found.copies)
    if (sameObject(counted, *copy)) return;
  if (holdsRunning(path, running)) {
    found.left.push_back(path + ": holds the copy this program runs from, left in place");
    return;
  }
  found.copies.push_back(*copy);
}

BundleSurvey survey(const Places& places) {
  const std::string running = bundlePath(places.executable);
  BundleSurvey found;
  for (const std::string& path : installPaths(places)) {
    switch (entryAt(path)) {
      case Entry::none: break;
      case Entry::link: found.links.push_back(path); break;
      case Entry::other: found.left.push_back(path + ": not a Mirvane bundle, left in place"); break;
      case Entry::mirvane: addCopy(found, path, running); break;
    }
  }
  return found;
}

Failure unregister(const Platform& platform, const BundleSurvey& found) {
  if (Failure failed = removeFile(launchAgentPath(platform.places.home))) return failed;
  // The registration tool's outcome is not the removal's: a copy it never knew is
  // no failure.
  for (const Copy& copy : found.copies) platform.runner.run({platform.places.lsregister, "-u", copy.path});
  return std::nullopt;
}

Failure removeInstalled(const Places& places, const BundleSurvey& found, bool keep, std::vector<std::string>& left) {
  for (const std::string& path : installPaths(places)) {
    if (Failure failed = clearRemains(remainsOf(path), left)) return failed;
  }
  for (const std::string& link : found.links) {
    if (Failure failed = removeFile(link)) return failed;
  }
  for (const Copy& copy : found.copies) {
    if (Failure failed = removeCopy(copy, left)) return failed;
  }
  if (keep) return std::nullopt;
  if (holdsRunning(places.dataDir, bundlePath(places.executable))) {
    left.push_back(places.dataDir + ": holds the copy this program runs from, left in place");
    return std::nullopt;
  }
  return removeTree(places.dataDir);
}

std::string lines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "\n") + item;
  return out;
}

}  // namespace

// Here, where the survey is known whole.
BundleSetup::BundleSetup(const Platform& platform) : platform_(platform) {}
BundleSetup::~BundleSetup() = default;

Failure BundleSetup::findInstallation() {
  // Without a home every folder of the installation would be taken against the
  // working folder, wherever that is.
  if (platform_.places.home.empty()) return "HOME is not set to an absolute path: nothing was removed";
  return std::nullopt;
}

Failure BundleSetup::closeRunning() { return closeApp(platform_).failed; }

Failure BundleSetup::removeRegistrations() {
  found_ = std::make_unique<BundleSurvey>(survey(platform_.places));
  return unregister(platform_, *found_);
}

Failure BundleSetup::removeFiles(bool keep) {
  if (Failure failed = removeInstalled(platform_.places, *found_, keep, found_->left)) return failed;
  if (!found_->left.empty()) return lines(found_->left);
  return std::nullopt;
}

bool runRemoval(const Platform& platform, const Options& opts, Job& progress) {
  BundleSetup setup(platform);
  return runSteps(bundleRemoval(setup, option(opts, "keep")), progress);
}

}  // namespace mirvane
