#include "system/install.h"

#include <sys/stat.h>

#include "core/agent_client.h"
#include "core/files.h"
#include "core/installed.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/site.h"

namespace mirvane {
namespace {

std::string xmlText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string launchAgentPlist(const std::string& bundle) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>"
         "<key>Label</key><string>" + std::string(kBundleId) + "</string>"
         "<key>ProgramArguments</key><array>"
         "<string>/usr/bin/open</string><string>-a</string>"
         "<string>" + xmlText(bundle) + "</string>"
         "<string>--args</string><string>--autostart</string></array>"
         "<key>RunAtLoad</key><true/>"
         // The program is /usr/bin/open: without this, the login items of System
         // Settings would list the agent as "open", with open's icon.
         "<key>AssociatedBundleIdentifiers</key><array><string>" + std::string(kBundleId) + "</string></array>"
         "</dict></plist>\n";
}

// Whether two paths name the same file-system object, links followed.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first{}, second{};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

enum class Copy { done, failed, ontoItself, othersBundle };

Copy copyBundle(const Platform& platform, const std::string& source, const std::string& destination) {
  // Removing the destination first would delete the running bundle itself when the
  // two are one (a link, or a name that differs only in letter case).
  if (sameFile(source, destination)) return Copy::ontoItself;
  // Another program's bundle under Mirvane's name is the user's, never Mirvane's to
  // replace. A copy of Mirvane, or one too broken to say whose it is, is replaced.
  if (isOtherBundle(destination)) return Copy::othersBundle;
  removeTree(destination);
  return platform.runner.run({"ditto", source, destination}) == 0 ? Copy::done : Copy::failed;
}

// Copies the bundle into the first folder that takes it; none when none does, with
// the reason in why when there is one to tell.
std::optional<std::string> placeBundle(const Platform& platform, const std::string& source, std::string& why) {
  for (const std::string& folder : installFolders(platform.places)) {
    makeDirs(folder);
    std::string destination = joinPath({folder, platform.places.bundleName});
    switch (copyBundle(platform, source, destination)) {
      case Copy::done: return destination;
      case Copy::ontoItself: return std::nullopt;
      case Copy::othersBundle:
        why = destination + ": not a Mirvane bundle, left in place";
        return std::nullopt;
      case Copy::failed: continue;
    }
  }
  return std::nullopt;
}

// Writes the LaunchAgent in the home folder that starts the bundle at login, or
// removes it. Without a home folder there is none to write.
void setAutostart(const std::string& home, const std::string& bundle, bool on) {
  const std::string file = launchAgentPath(home);
  if (file.empty()) return;
  if (!on) {
    removeFile(file);
    return;
  }
  writeFile(file, launchAgentPlist(bundle));
}

}  // namespace

Options storedOptions(const Places& places) {
  const std::string agent = launchAgentPath(places.home);
  return {
      {"autostart", !agent.empty() && exists(agent)},
      {"desktop", false},
      {"games", loadPrefs(places.dataDir).games},
      {"launch", true},
      {"startmenu", false},
  };
}

std::string installedVersion(const Places& places) { return bundleVersion(foundCopy(places)); }

std::optional<std::string> macInstall(const Platform& platform, const std::string& site, const Options& opts,
                                      Job& progress) {
  const Places& places = platform.places;
  progress.reset();
  std::string source = bundlePath(places.executable);
  if (source.empty()) {
    progress.fail("e_bundle|");
    return std::nullopt;
  }
  progress.set("s_prep", 6);

  // A running agent, an earlier copy, ends before its bundle is replaced; its answer
  // does not matter.
  pokeAgent("/quit", platform.agentPort, platform.timings.agentClientTimeout);
  platform.clock.sleep(platform.timings.quitWait);

  progress.set("s_copy", 20);
  std::string why;
  auto destination = placeBundle(platform, source, why);
  if (!destination) {
    progress.fail("e_copy|" + why);
    return std::nullopt;
  }

  progress.set("s_cfg", 62);
  platform.runner.run({"xattr", "-dr", "com.apple.quarantine", *destination});
  saveSite(places.dataDir, site);
  storeChoices(places.dataDir, opts);

  progress.set("s_reg", 82);
  setAutostart(places.home, *destination, option(opts, "autostart"));
  platform.runner.run({places.lsregister, "-f", *destination});
  platform.clock.sleep(platform.timings.registerWait);

  progress.set("s_done", 100);
  progress.finish();
  return destination;
}

}  // namespace mirvane
