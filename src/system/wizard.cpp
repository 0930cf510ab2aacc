#include "system/wizard.h"

#include "core/files.h"
#include "core/folder_processes.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/ui_server.h"
#include "core/version.h"
#include "system/browser.h"
#include "system/install.h"
#include "system/installed_copy.h"
#include "system/invite_hand_over.h"
#include "system/random_token.h"
#include "system/setup_lock.h"
#include "system/sys_lang.h"
#include "system/uninstall.h"

namespace mirvane {
namespace {

std::string_view modeName(WizardStart start) { return start == WizardStart::uninstall ? "uninstall" : "install"; }

boost::json::object optionsObject(const Options& opts) {
  boost::json::object object;
  for (const auto& [name, on] : opts) object[name] = on;
  return object;
}

// The choices as the machine shows them while a copy is installed: a shortcut the
// user deleted, or start at sign-in turned off elsewhere, reads off. Where no copy is
// installed there is nothing of Mirvane's to read (a removal that kept the data
// folder cleared the rest): the choices the data folder kept stand, and the defaults
// where it kept none, rather than "off" for each shortcut a setup would make.
Options storedChoices(const Places& places, bool installed) {
  Options stored = storedOptions(places);
  if (installed) return stored;
  const Prefs kept = loadPrefs(places.dataDir);
  const Options defaults = defaultOptions();
  stored["autostart"] = kept.autostart;
  stored["desktop"] = kept.desktop.value_or(option(defaults, "desktop"));
  stored["startmenu"] = kept.startmenu.value_or(option(defaults, "startmenu"));
  return stored;
}

// A second download started while the wizard runs is most likely the user looking
// for its window: the browser on the wizard's profile comes forward, where the system
// allows it. Another setup may hold the lock with no window (a quiet one), or before
// its window opens: then there is none to show.
void showRunningWizard(const Platform& platform) {
  const std::optional<ProcessList> processes = platform.runner.listProcesses();
  if (!processes) return;
  for (ProcessId id : processesHolding(*processes, platform.places.wizardProfileDir)) platform.runner.bringForward(id);
}

}  // namespace

Options offeredChoices(const Places& places) {
  Options offered = defaultOptions();
  for (const auto& [name, on] : storedChoices(places, findInstalledCopy(places).present)) offered[name] = on;
  return offered;
}

bool wantsWizard(const Places& places, const Argv& args) {
  return !hasArg(args, "--no-install") && !runsAsInstalledCopy(places);
}

Wizard::Wizard(const Platform& platform, std::string site, WizardStart start)
    : platform_(platform), site_(std::move(site)), start_(start), lastSeen_(platform.clock.awakeSeconds()) {}

boost::json::object Wizard::wizardInfo() const {
  const Places& places = platform_.places;
  const InstalledCopy installed = findInstalledCopy(places);
  return {
      {"defaults", optionsObject(defaultOptions())},
      {"dir", installFolder(places)},
      {"installed", installed.present},
      {"installed_version", installed.version},
      {"lang", sysLang(platform_.runner)},
      {"mode", modeName(start_)},
      {"platform", platformWord},
      {"site", site_},
      {"stored", optionsObject(storedChoices(places, installed.present))},
      {"version", programVersion},
  };
}

void Wizard::wizardAct(const std::string& action, const Options& opts) {
  if (action == "open" || action == "launch") {
    launchInstalled();
    closeWizard();
  } else if (action == "close") {
    closeWizard();
  } else if (action == "install") {
    install(opts);
  } else if (action == "uninstall") {
    uninstall(opts);
  }
}

void Wizard::install(const Options& opts) {
  // A second press while an installation runs would copy over the copy in progress.
  if (busy_.exchange(true)) return;
  const InstallResult installed = runInstallation(platform_, site_, opts, *job_);
  if (installed) {
    std::lock_guard lock(mu_);
    installedPath_ = *installed.copy;
  }
  // An agent that a failed try ended still starts again after a try that goes through.
  agentRan_ = agentRan_ || installed.agentRan;
  if (installed && agentRan_ && !option(opts, "launch")) restartAgent(platform_, *installed.copy);
  busy_ = false;
  if (!installed || !option(opts, "launch")) return;
  // The launched copy becomes the agent itself, with its window.
  platform_.clock.sleep(platform_.timings.launchDelay);
  launchInstalled();
  closeWizard();
}

void Wizard::uninstall(const Options& opts) {
  // Removing while an installation copies, or twice at once, would race over the
  // same files.
  if (busy_.exchange(true)) return;
  if (runRemoval(platform_, opts, *job_)) {
    std::lock_guard lock(mu_);
    installedPath_.clear();
  }
  busy_ = false;
}

void Wizard::launchInstalled() {
  const Places& places = platform_.places;
  std::string path;
  {
    std::lock_guard lock(mu_);
    // The copy that was found, in the home's Applications folder too; the first
    // install folder's when there is none.
    if (installedPath_.empty()) installedPath_ = findInstalledCopy(places).path;
    if (installedPath_.empty()) installedPath_ = joinPath({installFolder(places), places.copyName});
    path = installedPath_;
  }
  handOver(platform_, startCopy(path, {}));
}

void Wizard::closeWizard() {
  platform_.clock.sleep(platform_.timings.closeDelay);
  closeNow();
}

void Wizard::takeEvent(const AppEvent& event) {
  const std::optional<Argv> command = inviteHandOver(platform_.places, event);
  // Taken as an installation takes it: one that runs is not cut short, and none starts
  // once the link has gone on.
  if (!command || busy_.exchange(true)) return;
  // The delivering thread waits here, for once: the process ends right after, and
  // nothing it could deliver meanwhile matters any more.
  handOver(platform_, *command);
  closeNow();
}

void Wizard::closeNow() {
  // The window is a browser that `open` started and left: on a Mac its process is no
  // child of this one, and one whose last window closes stays running. The profile
  // folder on its command line is this wizard's alone, and goes with it once no
  // process holds it any more: a browser writes its profile until it has ended.
  const std::string& profile = platform_.places.wizardProfileDir;
  if (endProcessesHolding(platform_, profile, platform_.timings.wizardWindowEndBound)) removeTree(profile);
  end();
}

void Wizard::touch() { lastSeen_ = platform_.clock.awakeSeconds(); }

void Wizard::watchdog() {
  while (!ended_) {
    platform_.clock.sleep(platform_.timings.watchdogPeriod);
    // A page gone silent may still show in its window, which would stay with nothing
    // behind it.
    if (platform_.clock.awakeSeconds() - lastSeen_ > platform_.timings.watchdogLimitSeconds) closeNow();
  }
}

void Wizard::end() {
  platform_.exit();
  ended_ = true;
}

std::string Wizard::installedPath() const {
  std::lock_guard lock(mu_);
  return installedPath_;
}

void wizard(const Platform& platform, const std::string& site, WizardStart start) {
  const std::unique_ptr<SetupLock> lock = takeSetupLock(platform.places);
  if (!lock) {
    showRunningWizard(platform);
    return;
  }
  // Should the system's random source ever fail, no token could be trusted: no server.
  std::optional<std::string> token = randToken();
  if (!token) return;
  auto state = std::make_shared<Wizard>(platform, site, start);
  auto server = std::make_shared<UiServer>();
  server->token = *token;
  server->job = state->job();
  server->touch = [state] { state->touch(); };
  server->info = [state] { return state->wizardInfo(); };
  server->act = [state](const std::string& action, const Options& opts) { state->wizardAct(action, opts); };
  auto started = startUi(server, platform.timings.wizardReadTimeout);
  if (!started.error.empty()) return;

  openWindow(platform, started.address + "&mode=" + std::string(modeName(start)), platform.places.wizardProfileDir,
             {"--window-size=880,600"});
  platform.events.forward([state](const AppEvent& event) { state->takeEvent(event); });
  state->watchdog();
}

}  // namespace mirvane
