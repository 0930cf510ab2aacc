// A setup run that gets an invite link while a copy is installed passes the link to
// that copy and ends, whether the link started it or came while it ran. A mailbox
// takes the events a Mac would send; the recording runner shows what was started.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/app_event_mailbox.h"
#include "core/files.h"
#include "core/paths.h"
#include "support/bundles.h"
#include "support/downloaded_copy.h"
#include "support/manual_clock.h"
#include "system/launch.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

const AppEvent kInvite{AppEvent::Kind::getURL, "mirvane://invite/abc"};

// A downloaded copy with the site address in its data directory.
struct SetupRun : test::DownloadedCopy {
  SetupRun() { writeSite(); }
  explicit SetupRun(Clock& clock) : DownloadedCopy(clock) { writeSite(); }

  void install(const std::string& copy) { test::layBundle(copy); }

  // The copies started with a link on their command line.
  std::vector<Argv> handOvers() const {
    std::vector<Argv> found;
    for (const Argv& argv : runner.calls())
      if (argv.size() == 5 && argv[1] == "-n" && argv[3] == "--args") found.push_back(argv);
    return found;
  }

  bool openedWizard() const {
    for (const Argv& argv : runner.calls())
      if (test::wizardPageOf(argv)) return true;
    return false;
  }

 private:
  void writeSite() {
    makeDirs(platform.places.dataDir);
    writeFile(platform.places.dataDir + "/site.url", "https://example.test\n");
  }
};

Argv handOver(const std::string& copy, const std::string& link) { return {"open", "-n", copy, "--args", link}; }

// The launch's own event decides before any window opens. Where nothing is handed
// over the wizard runs instead; its watchdog, on a clock that moves only when slept
// on, ends it at once.
TEST(InviteHandOver, TheLinkThatStartsASetupRunGoesToTheInstalledCopy) {
  enum Copies { none, system, home, both, foreign };
  struct Case {
    const char* name;
    std::optional<AppEvent> event;
    Copies copies;
    bool handed;
  } cases[] = {
      {"invite, system copy", kInvite, system, true},
      {"short invite form, home copy", AppEvent{AppEvent::Kind::getURL, "mirvane://i/abc?x=<1>"}, home, true},
      {"invite, both copies", kInvite, both, true},
      {"invite, nothing installed", kInvite, none, false},
      {"invite, another program's bundle at the install path", kInvite, foreign, false},
      {"another kind of link", AppEvent{AppEvent::Kind::getURL, "mirvane://friend/abc"}, system, false},
      {"a plain launch: no event before the end of the launch", std::nullopt, system, false},
  };
  for (const Case& c : cases) {
    test::ManualClock clock(1000);
    SetupRun run(clock);
    if (c.copies == system || c.copies == both) run.install(run.systemCopy);
    if (c.copies == home || c.copies == both) run.install(run.homeCopy);
    if (c.copies == foreign) test::layBundle(run.systemCopy, "com.example.other");
    if (c.event) run.events.post(*c.event);
    run.events.endLaunch();

    launch(run.platform, {});

    if (c.handed) {
      const std::string copy = c.copies == home ? run.homeCopy : run.systemCopy;
      // Nothing else: no wizard window flashes up before the copy takes over.
      EXPECT_EQ(run.runner.calls(), std::vector<Argv>{handOver(copy, "mirvane://invite/abc")}) << c.name;
      // The run ends only once `open` has, or after the bound.
      ASSERT_EQ(run.runner.started().size(), 1u) << c.name;
      EXPECT_EQ(run.runner.started().front()->waitedFor, run.platform.timings.handOverWait) << c.name;
    } else {
      EXPECT_EQ(run.handOvers(), std::vector<Argv>{}) << c.name;
      EXPECT_TRUE(run.openedWizard()) << c.name;
    }
  }
}

// Later events reach the running wizard, in order, whether they come before it takes
// them or after. Those that are no invite link change nothing; the first invite link
// goes to the installed copy, closes the wizard's window and ends the run.
TEST(InviteHandOver, ARunningWizardPassesALaterInviteOnAndEnds) {
  SetupRun run;
  makeDirs(run.root / "Applications/Google Chrome.app");
  run.install(run.homeCopy);
  run.events.endLaunch();
  // `open` is still at work when the run has handed the link over: the run waits.
  run.runner.waitResult = [&](std::chrono::milliseconds) {
    EXPECT_EQ(run.exits->now(), 0);
    return true;
  };
  const std::string browser = "812 Chrome --user-data-dir=" + run.platform.places.wizardProfileDir + "\n";
  run.runner.captureResult = [&](const Argv&) { return std::optional<std::string>(browser); };
  std::thread wizardRun([&] { launch(run.platform, {}); });
  EXPECT_TRUE(test::eventually([&] { return run.openedWizard(); }));

  run.events.post({AppEvent::Kind::reopenApplication, ""});
  run.events.post({AppEvent::Kind::getURL, "https://elsewhere.test/i/abc"});
  run.events.post({AppEvent::Kind::getURL, "mirvane://friend/abc"});
  run.events.post({AppEvent::Kind::getURL, "mirvane://invite/xyz"});
  run.events.post(kInvite);  // the run has ended: nothing more goes anywhere

  EXPECT_EQ(run.exits->waitFor(1), 1);
  wizardRun.join();  // the watchdog sees the end at its next look
  EXPECT_EQ(run.handOvers(), std::vector<Argv>{handOver(run.homeCopy, "mirvane://invite/xyz")});
  EXPECT_EQ(run.exits->now(), 1);
  ASSERT_EQ(run.runner.started().size(), 2u);
  EXPECT_EQ(run.runner.started().back()->waitedFor, run.platform.timings.handOverWait);
  EXPECT_EQ(run.runner.terminated(), std::vector<ProcessId>{812});  // the wizard's window
}

// An installation in progress is not cut short by a link, though a copy is installed
// already: the link waits for no one and is dropped. Once the installation is done,
// the next link goes to the new copy.
TEST(InviteHandOver, AnInstallationInProgressKeepsTheWizard) {
  SetupRun run;
  run.install(run.homeCopy);  // an earlier copy; this run installs into the system's folder
  std::promise<void> copying, release;
  std::atomic<int> copies = 0;
  run.runner.runResult = [&, released = release.get_future().share()](const Argv& argv) -> std::optional<int> {
    if (argv[0] != "ditto" || ++copies > 1) return 0;
    copying.set_value();
    released.wait();
    run.install(argv[2]);
    return 0;
  };
  Wizard wizardState(run.platform, "https://example.test");
  std::thread installing([&] { wizardState.wizardAct("install", {}); });
  copying.get_future().wait();
  wizardState.takeEvent(kInvite);
  EXPECT_EQ(run.handOvers(), std::vector<Argv>{});
  EXPECT_EQ(run.exits->now(), 0);

  release.set_value();
  installing.join();
  wizardState.takeEvent(kInvite);
  EXPECT_EQ(run.handOvers(), std::vector<Argv>{handOver(run.systemCopy, "mirvane://invite/abc")});
  EXPECT_EQ(run.exits->now(), 1);
  // And the link ended the run: no installation starts after it.
  wizardState.wizardAct("install", {});
  EXPECT_EQ(copies, 1);
}

}  // namespace
}  // namespace mirvane
