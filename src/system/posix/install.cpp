#include "system/install.h"

#include "system/posix/bundle_setup.h"
#include "system/posix/bundles.h"

#include "core/app_close.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/steps.h"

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

enum class Copy { done, failed, ontoItself, othersBundle };

Copy copyBundle(const Platform& platform, const std::string& source, const std::string& destination) {
  // Removing the destination first would delete the running bundle itself when the
  // two are one (a link, or a name that differs only in letter case).
  if (sameFile(source, destination)) return Copy::ontoItself;
  // Another program's bundle under Mirvane's name is the user's, never Mirvane's to
  // replace. A copy of Mirvane, or one too broken to say whose it is, is replaced.
  if (isOtherBundle(destination)) return Copy::othersBundle;
  // What cannot be removed shows in the copy that follows.
  removeTree(destination);
  return platform.runner.run({"ditto", source, destination}) == 0 ? Copy::done : Copy::failed;
}

// Writes the LaunchAgent in the home folder that starts the bundle at login, or
// removes it. Without a home folder there is none to write. A choice that cannot be
// kept fails as the removal's does: the page would otherwise promise a start at
// login that never comes.
Failure setAutostart(const std::string& home, const std::string& bundle, bool on) {
  const std::string file = launchAgentPath(home);
  if (file.empty()) return std::nullopt;
  if (!on) return removeFile(file);
  if (writeFile(file, launchAgentPlist(bundle))) return std::nullopt;
  return file + ": could not be written";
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

Failure BundleSetup::findSource() {
  source_ = bundlePath(platform_.places.executable);
  if (source_.empty()) return "";
  return std::nullopt;
}

Failure BundleSetup::closeAgent() {
  // A running agent, an earlier copy, ends before its bundle is replaced, and so do
  // its windows, as a removal ends them: a window of the old copy would stay beside
  // the one the new copy opens.
  const ClosedApp closed = closeApp(platform_);
  agentRan_ = closed.agentRan;
  return closed.failed;
}

// Copies the bundle into the first folder that takes it. A copy that fails without
// a reason to tell fails with an empty one.
Failure BundleSetup::placeCopy() {
  for (const std::string& folder : installFolders(platform_.places)) {
    makeDirs(folder);
    const std::string destination = joinPath({folder, platform_.places.copyName});
    switch (copyBundle(platform_, source_, destination)) {
      case Copy::done: copy_ = destination; return std::nullopt;
      case Copy::ontoItself: return "";
      case Copy::othersBundle: return destination + ": not a Mirvane bundle, left in place";
      case Copy::failed: continue;
    }
  }
  return "";
}

Failure BundleSetup::clearDownloadMark() {
  // The tool's outcome is not the installation's: a copy without the mark has none
  // to lose.
  platform_.runner.run({"xattr", "-dr", "com.apple.quarantine", copy_});
  return std::nullopt;
}

Failure BundleSetup::writeRegistrations(const std::string&, const Options& opts) {
  if (Failure failed = setAutostart(platform_.places.home, copy_, option(opts, "autostart"))) return failed;
  platform_.runner.run({platform_.places.lsregister, "-f", copy_});
  platform_.clock.sleep(platform_.timings.registerWait);
  return std::nullopt;
}

InstallResult runInstallation(const Platform& platform, const std::string& site, const Options& opts, Job& progress) {
  BundleSetup setup(platform);
  const bool done = runSteps(bundleInstallation(setup, {platform.places.dataDir, site, opts}), progress);
  return {done ? std::optional(setup.copy()) : std::nullopt, setup.agentRan()};
}

}  // namespace mirvane
