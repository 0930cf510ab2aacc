#include "system/wizard.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/files.h"
#include "core/paths.h"
#include "core/site.h"
#include "core/ui_server.h"
#include "core/unix_time.h"
#include "core/version.h"
#include "system/browser.h"
#include "system/sys_lang.h"

namespace mirvane {

bool wantsWizard(const std::string& exePath, const std::vector<std::string>& args, const Places& places) {
  if (std::find(args.begin(), args.end(), "--no-install") != args.end()) return false;
  std::string bundle = bundlePath(exePath);
  if (bundle.empty()) return false;
  // The slash belongs to the prefix: /Applicationsx/Mirvane.app is not installed.
  if (bundle.starts_with(places.applications + "/")) return false;
  if (bundle.starts_with(joinPath({homeDir(), "Applications"}) + "/")) return false;
  return true;
}

std::string wizardProfileDir() {
  const char* tmp = std::getenv("TMPDIR");
  return joinPath({tmp && *tmp ? tmp : "/tmp", "mirvane-setup-ui"});
}

Wizard::Wizard(Platform& platform, std::string exePath, WizardHooks hooks)
    : platform_(platform), exePath_(std::move(exePath)), hooks_(std::move(hooks)), lastSeen_(unixNow()) {}

boost::json::object Wizard::wizardInfo() const {
  const std::string home = homeDir();
  const bool installed = exists(joinPath({platform_.places.applications, "Mirvane.app"})) ||
                         (!home.empty() && exists(joinPath({home, "Applications", "Mirvane.app"})));
  return {
      {"defaults",
       {{"autostart", false}, {"desktop", false}, {"games", true}, {"launch", true}, {"startmenu", false}}},
      {"dir", platform_.places.applications},
      {"installed", installed},
      {"lang", sysLang(platform_.runner)},
      {"mode", "install"},
      {"platform", "mac"},
      {"site", siteURL},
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
  }
}

void Wizard::install(const Options& opts) {
  // A second press while an installation runs would copy over the copy in progress.
  if (installing_.exchange(true)) return;
  auto installed = macInstall(platform_, exePath_, opts, *job_, hooks_.install);
  if (installed) {
    std::lock_guard lock(mu_);
    installedPath_ = *installed;
  }
  installing_ = false;
  if (!installed || !option(opts, "launch")) return;
  std::this_thread::sleep_for(platform_.timings.launchDelay);
  launchInstalled();
  closeWizard();
}

void Wizard::launchInstalled() {
  std::string path;
  {
    std::lock_guard lock(mu_);
    if (installedPath_.empty()) installedPath_ = joinPath({platform_.places.applications, "Mirvane.app"});
    path = installedPath_;
  }
  platform_.runner.start({"open", "-n", path});
}

void Wizard::closeWizard() {
  std::this_thread::sleep_for(platform_.timings.closeDelay);
  std::shared_ptr<StartedProcess> window;
  {
    std::lock_guard lock(mu_);
    window = windowCmd_;
  }
  if (window) window->kill();
  end();
}

void Wizard::touch() { lastSeen_ = unixNow(); }

void Wizard::watchdog() {
  while (!ended_) {
    std::this_thread::sleep_for(platform_.timings.watchdogPeriod);
    if (unixNow() - lastSeen_ > platform_.timings.watchdogLimitSeconds) end();
  }
}

void Wizard::end() {
  hooks_.exit();
  ended_ = true;
}

void Wizard::setWindow(std::shared_ptr<StartedProcess> process) {
  std::lock_guard lock(mu_);
  windowCmd_ = std::move(process);
}

std::string Wizard::installedPath() const {
  std::lock_guard lock(mu_);
  return installedPath_;
}

void wizard(Platform& platform, const std::string& exePath, WizardHooks hooks) {
  auto state = std::make_shared<Wizard>(platform, exePath, std::move(hooks));
  auto server = std::make_shared<UiServer>();
  server->job = state->progress();
  server->touch = [state] { state->touch(); };
  server->info = [state] { return state->wizardInfo(); };
  server->act = [state](const std::string& action, const Options& opts) { state->wizardAct(action, opts); };
  auto started = startUi(server, platform.timings.wizardReadTimeout);
  if (!started.error.empty()) return;

  auto window = openWindow(platform, started.address + "&mode=install", wizardProfileDir(), {"--window-size=880,600"});
  state->setWindow(window.process);
  state->watchdog();
}

}  // namespace mirvane
