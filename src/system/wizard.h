#pragma once
// The setup wizard: serves the wizard page on a loopback port, shows it in an app
// window, runs the page's actions, and ends the process once the page closes it or
// has gone silent.
#include <atomic>
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/job.h"
#include "core/options.h"
#include "core/platform.h"
#include "core/app_events.h"
#include "core/argv.h"

namespace mirvane {

// Whether this run is a setup run: no argument is "--no-install", and the executable
// lies in an application bundle outside both Applications folders (the system's and
// the one in the home directory) or, on Windows, is not the install folder's copy.
bool wantsWizard(const Places& places, const Argv& args);

// The choices the install view starts with, worked out as the page does from the
// info's "defaults" and "stored": the defaults, with what an earlier installation
// stored over them.
Options offeredChoices(const Places& places);

// The view the wizard's page starts in: the installation (or, where a copy is
// installed already, its update), or the removal that "--uninstall" asks for.
enum class WizardStart { install, uninstall };

// The state of one wizard run, shared by the watchdog, the server's handlers and the
// action threads.
class Wizard {
 public:
  Wizard(const Platform& platform, std::string site, WizardStart start = WizardStart::install);

  // The info document: what the page needs to show its first view.
  boost::json::object wizardInfo() const;
  // Runs an action of the page: "open", "launch", "close", "install" or "uninstall".
  void wizardAct(const std::string& action, const Options& opts);
  // Waits a moment so the page sees its last answer, ends the window's browser and,
  // once it has ended, removes its profile; ends.
  void closeWizard();

  // A later event of the system: an invite link goes to the installed copy, if there
  // is one, and ends this run.
  void takeEvent(const AppEvent& event);

  // A sign of life of the page.
  void touch();
  // Closes the window and ends the process once the page has been silent for too long.
  void watchdog();

  std::string installedPath() const;
  const std::shared_ptr<Job>& job() const { return job_; }

 private:
  void install(const Options& opts);
  void uninstall(const Options& opts);
  void launchInstalled();
  void closeNow();
  void end();

  const Platform& platform_;
  const std::string site_;
  const WizardStart start_;
  const std::shared_ptr<Job> job_ = std::make_shared<Job>();
  // On the clock that never jumps: a change of the system's time must neither end a
  // wizard whose page is alive nor keep one whose page is gone. That clock also stands
  // still while the machine sleeps, when the page cannot call either.
  std::atomic<std::int64_t> lastSeen_;
  std::atomic<bool> busy_ = false;  // an installation or a removal runs
  // A try of the installation ended a running agent; a later try that goes through
  // starts it again. Used only while busy_ is held.
  bool agentRan_ = false;
  std::atomic<bool> ended_ = false;  // only ever seen where the platform's exit returns: in tests

  mutable std::mutex mu_;  // guards the one below
  std::string installedPath_;
};

// Runs the wizard for the site. Where another setup runs, brings its window forward
// and returns at once; else returns only when its server cannot start (or, in tests,
// once the platform's exit has returned).
void wizard(const Platform& platform, const std::string& site, WizardStart start = WizardStart::install);

}  // namespace mirvane
