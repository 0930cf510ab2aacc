#include "system/uninstall.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/agent.h"
#include "core/installed.h"
#include "core/paths.h"
#include "http/server.h"

namespace mirvane {
namespace {

// Why a step could not go through; none when it did.
using Failure = std::optional<std::string>;

std::string because(const std::string& path, int error) { return path + ": " + std::strerror(error); }

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : "";
}

// Whether path is, or holds, the bundle the program runs from, links followed.
bool holdsRunning(const std::string& path, const std::string& running) {
  const std::string outer = realPath(path);
  const std::string inner = realPath(running);
  if (outer.empty() || inner.empty()) return false;
  return inner == outer || inner.starts_with(outer + "/");
}

// An agent that answers the quit request ends at once; its port tells when it has.
// Something else on the port that does not answer is none of the removal's business.
Failure closeAgent(const Platform& platform) {
  const Timings& timings = platform.timings;
  if (!pokeAgent("/quit", platform.agentPort, timings.agentClientTimeout)) return std::nullopt;
  for (auto waited = std::chrono::milliseconds(0); waited < timings.quitBound; waited += timings.quitPoll) {
    if (http::loopbackPortFree(platform.agentPort)) return std::nullopt;
    platform.clock.sleep(timings.quitPoll);
  }
  if (http::loopbackPortFree(platform.agentPort)) return std::nullopt;
  return "the running Mirvane did not quit";
}

// A file or a link, removed as itself; one that is not there is removed already.
Failure removeEntry(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  return because(path, errno);
}

// Links inside the tree, and a link at path itself, are removed as links.
Failure removeTreeAt(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (!error) return std::nullopt;
  return path + ": " + error.message();
}

// Where a copy goes while it is removed. A removal cut short leaves its remains
// under this name, never a bundle that looks whole; the next run clears them.
std::string remainsOf(const std::string& copy) {
  return joinPath({parentPath(copy), "." + lastElement(copy) + ".removing"});
}

Failure removeCopy(const std::string& copy) {
  const std::string remains = remainsOf(copy);
  if (::rename(copy.c_str(), remains.c_str()) != 0) return because(copy, errno);
  return removeTreeAt(remains);
}

// What lies at the install paths, sorted by what the removal may do with it.
struct Survey {
  std::vector<std::string> copies;  // Mirvane's bundles: unregistered and removed
  std::vector<std::string> links;   // removed as links
  std::vector<std::string> left;    // left in place, each with its reason
};

Survey survey(const Places& places) {
  const std::string running = bundlePath(places.executable);
  Survey found;
  for (const std::string& path : installPaths(places)) {
    switch (entryAt(path)) {
      case Entry::none: break;
      case Entry::link: found.links.push_back(path); break;
      case Entry::other: found.left.push_back(path + ": not a Mirvane bundle, left in place"); break;
      case Entry::mirvane:
        // Started from a download that an Applications folder reaches through a link:
        // that copy is the download itself.
        if (path != running && holdsRunning(path, running)) {
          found.left.push_back(path + ": the copy this program runs from, left in place");
        } else {
          found.copies.push_back(path);
        }
        break;
    }
  }
  return found;
}

Failure unregister(const Platform& platform, const Survey& found) {
  if (Failure failed = removeEntry(launchAgentPath(platform.places.home))) return failed;
  // The registration tool's outcome is not the removal's: a copy it never knew is
  // no failure.
  for (const std::string& copy : found.copies) platform.runner.run({platform.places.lsregister, "-u", copy});
  return std::nullopt;
}

Failure removeFiles(const Places& places, const Survey& found, bool keep, std::vector<std::string>& left) {
  for (const std::string& path : installPaths(places)) {
    if (Failure failed = removeTreeAt(remainsOf(path))) return failed;
  }
  for (const std::string& link : found.links) {
    if (Failure failed = removeEntry(link)) return failed;
  }
  for (const std::string& copy : found.copies) {
    if (Failure failed = removeCopy(copy)) return failed;
  }
  if (keep) return std::nullopt;
  if (holdsRunning(places.dataDir, bundlePath(places.executable))) {
    left.push_back(places.dataDir + ": holds the copy this program runs from, left in place");
    return std::nullopt;
  }
  return removeTreeAt(places.dataDir);
}

std::string lines(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "\n") + item;
  return out;
}

}  // namespace

bool macUninstall(const Platform& platform, const Options& opts, Job& progress) {
  const Places& places = platform.places;
  progress.reset();
  progress.set("u_close", 10);
  // Without a home every folder of the installation would be taken against the
  // working folder, wherever that is.
  if (places.home.empty()) {
    progress.fail("u_close|HOME is not set: nothing was removed");
    return false;
  }
  if (Failure failed = closeAgent(platform)) {
    progress.fail("u_close|" + *failed);
    return false;
  }

  progress.set("u_reg", 40);
  Survey found = survey(places);
  if (Failure failed = unregister(platform, found)) {
    progress.fail("u_reg|" + *failed);
    return false;
  }

  progress.set("u_files", 70);
  if (Failure failed = removeFiles(places, found, option(opts, "keep"), found.left)) {
    progress.fail("u_files|" + *failed);
    return false;
  }
  if (!found.left.empty()) {
    progress.fail("u_files|" + lines(found.left));
    return false;
  }

  progress.set("u_done", 100);
  progress.finish();
  return true;
}

}  // namespace mirvane
