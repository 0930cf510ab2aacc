// The wizard controller in process: its page in an app window, the info document,
// the actions and the watchdog. Ending the process is recorded, not done.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/files.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/version.h"
#include "support/bundles.h"
#include "support/downloaded_copy.h"
#include "support/loopback.h"
#include "support/manual_clock.h"
#include "support/quitting_agent.h"
#include "support/scoped_env.h"
#include "system/posix/posix_runner.h"
#include "system/quiet_setup.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::RecordingRunner;
using test::ScopedEnv;

class WizardFlow : public testing::Test, protected test::DownloadedCopy {
 protected:
  void SetUp() override {
    runner.runResult = [this](const Argv& argv) -> std::optional<int> {
      if (argv[0] != "ditto") return 0;
      if (copyGate) copyGate(argv);
      if (argv[2].starts_with(apps)) return 1;  // the system folder is not writable here
      return PosixRunner().run({std::string(MIRVANE_STANDINS) + "/ditto", argv[1], argv[2]});
    };
  }

  ScopedEnv lcAll{"LC_ALL", std::nullopt}, lcMessages{"LC_MESSAGES", std::nullopt}, lang{"LANG", "tr_TR.UTF-8"};
  const std::string site = "https://example.test";
  std::function<void(const Argv&)> copyGate;
};

TEST_F(WizardFlow, ShowsItsPageInAWindowAndClosesIt) {
  makeDirs(apps + "/Google Chrome.app");
  // The wizard's browser, which `open` started and left, beside the site's window and
  // a folder that only begins like the wizard's.
  const std::string profile = platform.places.wizardProfileDir;
  runner.captureResult = [&](const Argv&) {
    return std::optional<std::string>("  1 /sbin/launchd\n"
                                      "812 Chrome --user-data-dir=" + profile + " --app=x\n"
                                      "813 Chrome --user-data-dir=" + platform.places.profileDir + "\n"
                                      "814 Chrome --user-data-dir=" + profile + "2\n");
  };
  std::thread running([&] { wizard(platform, site); });

  const std::optional<test::WizardPage> page = wizardPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mode, "install");
  const Argv window = opened().front();
  ASSERT_GE(window.size(), 6u);
  EXPECT_EQ(window[2], apps + "/Google Chrome.app");
  EXPECT_EQ(window[5], "--user-data-dir=" + root.path() + "/tmp/mirvane-setup-ui");
  EXPECT_EQ(window.back(), "--window-size=880,600");

  EXPECT_EQ(test::request(page->port, "GET", "/api/info?t=" + page->token).body,
            R"({"defaults":{"autostart":false,"desktop":false,"games":true,"launch":true,"startmenu":false},)"
            R"("dir":")" + apps + R"(","installed":false,"installed_version":"","lang":"tr","mode":"install",)"
            R"("platform":"mac","site":"https://example.test",)"
            R"("stored":{"autostart":false,"desktop":false,"games":true,"launch":true,"startmenu":false},)"
            R"("version":")" + std::string(programVersion) + "\"}\n");
  EXPECT_EQ(test::request(page->port, "POST", "/api/do?t=" + page->token, R"({"action":"close"})").body, R"({"ok":1})");
  EXPECT_EQ(exits->waitFor(1), 1);
  EXPECT_EQ(runner.terminated(), std::vector<ProcessId>{812});
  running.join();
}

TEST_F(WizardFlow, InstallWithLaunchStartsTheNewCopyAndCloses) {
  auto wizardState = std::make_shared<Wizard>(platform, site);
  EXPECT_FALSE(wizardState->wizardInfo().at("installed").as_bool());
  wizardState->wizardAct("install", {{"launch", true}});
  EXPECT_EQ(wizardState->job()->status(), R"({"step":"s_done","pct":100,"done":true,"error":""})");
  EXPECT_TRUE(wizardState->wizardInfo().at("installed").as_bool());
  EXPECT_EQ(opened(), (std::vector<Argv>{{"open", "-n", homeCopy}}));
  EXPECT_EQ(exits->now(), 1);

  // A later launch opens the copy that was installed, not the system folder's.
  wizardState->wizardAct("launch", {});
  EXPECT_EQ(opened().back(), (Argv{"open", "-n", homeCopy}));
}

// An update while the app runs: its window ends, as a removal ends it, and the agent
// that ran before runs after. Launched, the new copy is that agent, with the one
// window; not launched, it starts resident, with none, as at sign-in.
TEST_F(WizardFlow, AnUpdateLeavesTheRunningAgentRunningWithOneWindowAtMost) {
  struct Case {
    bool launch;
    std::vector<Argv> started;
  } cases[] = {
      {false, {{"open", "-n", homeCopy, "--args", "--autostart"}}},
      {true, {{"open", "-n", homeCopy}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launch ? "launch" : "no launch");
    test::QuittingAgent agent;
    platform.agentPort = agent.port();
    std::atomic<bool> appWindow = true;
    runner.captureResult = [&](const Argv&) {
      return std::optional<std::string>(
          appWindow ? "812 Chrome --user-data-dir=" + platform.places.profileDir + " --app=https://example.test/app/\n"
                    : "");
    };
    runner.onTerminate = [&](ProcessId id) { appWindow = appWindow && id != 812; };
    const std::size_t before = opened().size();

    Wizard wizardState(platform, site);
    wizardState.wizardAct("install", {{"launch", c.launch}});
    EXPECT_EQ(wizardState.job()->status(), R"({"step":"s_done","pct":100,"done":true,"error":""})");
    EXPECT_EQ(agent.quits, 1);
    EXPECT_FALSE(appWindow) << "the old copy's window ended";
    const std::vector<Argv> all = opened();
    EXPECT_EQ(std::vector<Argv>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.started);
  }
}

// A try that ended the agent and then failed leaves it for the try that goes through.
TEST_F(WizardFlow, TryAgainStartsTheAgentThatTheFailedTryEnded) {
  test::QuittingAgent agent;
  platform.agentPort = agent.port();
  const std::string homeApps = root / "home/Applications";
  makeDirs(root / "home");
  writeFile(homeApps, "a file where the folder goes");
  Wizard wizardState(platform, site);
  wizardState.wizardAct("install", {{"launch", false}});
  EXPECT_EQ(wizardState.job()->status(), R"({"step":"s_copy","pct":20,"done":false,"error":"e_copy|"})");
  EXPECT_EQ(agent.quits, 1);
  EXPECT_TRUE(opened().empty());

  removeFile(homeApps);
  wizardState.wizardAct("install", {{"launch", false}});
  EXPECT_EQ(wizardState.job()->status(), R"({"step":"s_done","pct":100,"done":true,"error":""})");
  EXPECT_EQ(opened(), (std::vector<Argv>{{"open", "-n", homeCopy, "--args", "--autostart"}}));
}

TEST_F(WizardFlow, InstallWithoutOptionsSavesFalseAndStaysOpen) {
  Wizard wizardState(platform, site);
  wizardState.wizardAct("install", {});
  EXPECT_EQ(wizardState.installedPath(), homeCopy);
  Prefs saved = loadPrefs(platform.places.dataDir);
  EXPECT_FALSE(saved.games);
  EXPECT_FALSE(saved.autostart);
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(exits->now(), 0);
}

TEST_F(WizardFlow, OpenAndLaunchBeforeAnyInstallUseTheSystemCopy) {
  for (const char* action : {"open", "launch"}) {
    Wizard wizardState(platform, site);
    wizardState.wizardAct(action, {});
  }
  EXPECT_EQ(opened(), (std::vector<Argv>(2, Argv{"open", "-n", apps + "/Mirvane.app"})));
  EXPECT_EQ(exits->now(), 2);
}

TEST_F(WizardFlow, OtherActionNamesDoNothing) {
  Wizard wizardState(platform, site);
  for (const char* action : {"", "Close", "INSTALL", "quit", "open "}) wizardState.wizardAct(action, {{"launch", true}});
  EXPECT_TRUE(runner.calls().empty());
  EXPECT_EQ(exits->now(), 0);
}

TEST_F(WizardFlow, SecondInstallWhileOneRunsIsIgnored) {
  std::promise<void> copying, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> copies = 0;
  copyGate = [&](const Argv&) {
    if (++copies == 1) {
      copying.set_value();
      released.wait_for(5s);
    }
  };
  Wizard wizardState(platform, site);
  std::thread first([&] { wizardState.wizardAct("install", {}); });
  copying.get_future().wait();
  auto second = std::async(std::launch::async, [&] { wizardState.wizardAct("install", {}); });
  EXPECT_EQ(second.wait_for(2s), std::future_status::ready);
  release.set_value();
  first.join();
  second.get();
  EXPECT_EQ(copies, 2);  // the system folder, which refuses, then the home folder
  EXPECT_EQ(wizardState.job()->status(), R"({"step":"s_done","pct":100,"done":true,"error":""})");

  // Once it has finished, the next install runs.
  wizardState.wizardAct("install", {});
  EXPECT_EQ(copies, 4);
}

// The page's last sign of life comes at 1098 s and the watchdog looks every 2 s. At
// 1128 the page has been silent for exactly the limit of 30 s, which is not more
// than it: the end comes at 1130, whatever is done to the system's time meanwhile.
TEST(WizardWatchdog, EndsOnlyAfterTheLimitOfSilence) {
  for (std::chrono::seconds shift : {0s, 3600s, -3600s}) {
    RecordingRunner runner;
    runner.captureResult = [](const Argv&) { return std::optional<std::string>(""); };  // no window holds it back
    ManualClock clock(1000);
    NoAppEvents events;
    std::vector<std::int64_t> ends;
    Platform platform{runner, clock, events, test::placesIn("/nowhere", ""), Timings{}, 0,
                      [&] { ends.push_back(clock.awakeSeconds()); }};
    Wizard wizardState(platform, "https://example.test");
    clock.onSleep = [&](std::chrono::milliseconds) {
      if (clock.awakeSeconds() < 1100) wizardState.touch();
      if (clock.awakeSeconds() == 1098) clock.shiftWall(shift);  // between the last sign and a look
    };
    wizardState.watchdog();
    EXPECT_EQ(ends, std::vector<std::int64_t>{1130}) << "system time set by " << shift.count() << " s";
  }
}

// The wizard's window is a browser on the wizard's profile, 812, beside the site's
// window, 813. Asked to end, it takes three more looks at the process list to go, as
// a browser writes its profile on its way out.
struct WizardWindow {
  explicit WizardWindow(test::DownloadedCopy& copy) : profile(copy.platform.places.wizardProfileDir) {
    writeFile(profile + "/Default/Preferences", "{}");
    const std::string site = copy.platform.places.profileDir;
    copy.runner.onTerminate = [this](ProcessId id) {
      if (id == 812) asked = true;
    };
    copy.runner.captureResult = [this, site](const Argv& argv) {
      if (argv[0] != "ps") return std::optional<std::string>();
      if (looksLeft == 0) return std::optional<std::string>("813 Chrome --user-data-dir=" + site + "\n");
      if (!exists(profile)) removedUnderIt = true;
      if (asked) --looksLeft;
      return std::optional<std::string>("812 Chrome --user-data-dir=" + profile + " --app=x\n"
                                        "813 Chrome --user-data-dir=" + site + "\n");
    };
  }

  const std::string profile;
  std::atomic<bool> asked = false;
  std::atomic<int> looksLeft = 3;
  std::atomic<bool> removedUnderIt = false;
};

TEST(WizardEnd, EveryEndClosesTheWindowAndThenRemovesItsProfile) {
  const AppEvent invite{AppEvent::Kind::getURL, "mirvane://invite/abc"};
  const struct {
    const char* name;
    std::function<void(Wizard&, test::DownloadedCopy&)> end;
  } cases[] = {
      {"close", [](Wizard& w, test::DownloadedCopy&) { w.wizardAct("close", {}); }},
      {"open", [](Wizard& w, test::DownloadedCopy&) { w.wizardAct("open", {}); }},
      {"launch", [](Wizard& w, test::DownloadedCopy&) { w.wizardAct("launch", {}); }},
      {"the page silent", [](Wizard& w, test::DownloadedCopy&) { w.watchdog(); }},
      {"a link handed on",
       [&](Wizard& w, test::DownloadedCopy& copy) {
         test::layBundle(copy.systemCopy);
         w.takeEvent(invite);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock(1000);
    test::DownloadedCopy copy(clock);
    WizardWindow window(copy);
    Wizard wizardState(copy.platform, "https://example.test");
    c.end(wizardState, copy);
    EXPECT_EQ(copy.runner.terminated(), std::vector<ProcessId>{812});
    EXPECT_FALSE(exists(window.profile));
    EXPECT_FALSE(window.removedUnderIt);
    EXPECT_EQ(copy.exits->now(), 1);
  }
}

// Never removed under a browser that may still write it, and never a wizard that
// waits on: the end comes once the bound has passed.
TEST(WizardEnd, AProfileStaysWhileItsBrowserMayRun) {
  const struct {
    const char* name;
    std::function<void(WizardWindow&, test::DownloadedCopy&)> browser;
  } cases[] = {
      {"it does not end when asked", [](WizardWindow& window, test::DownloadedCopy&) { window.looksLeft = 1 << 30; }},
      {"the process list cannot be read",
       [](WizardWindow&, test::DownloadedCopy& copy) {
         copy.runner.captureResult = [](const Argv&) { return std::optional<std::string>(); };
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock(1000);
    test::DownloadedCopy copy(clock);
    copy.platform.timings.wizardWindowEndBound = 10s;
    WizardWindow window(copy);
    c.browser(window, copy);
    Wizard(copy.platform, "https://example.test").wizardAct("close", {});
    EXPECT_TRUE(exists(window.profile + "/Default/Preferences"));
    EXPECT_EQ(copy.exits->now(), 1);
    EXPECT_GE(clock.awakeSeconds(), 1010);
  }
}

// The wizard's page, once the window of the count-th wizard started has shown it.
std::optional<test::WizardPage> nthPage(const RecordingRunner& runner, std::size_t count) {
  const auto shows = [](const Argv& call) { return test::wizardPageOf(call).has_value(); };
  std::vector<Argv> calls = runner.waitForCalls(count, shows);
  std::erase_if(calls, [&](const Argv& call) { return !shows(call); });
  if (calls.size() < count) return std::nullopt;
  return test::wizardPageOf(calls[count - 1]);
}

TEST_F(WizardFlow, ASecondWizardBringsTheFirstForwardAndEnds) {
  makeDirs(apps + "/Google Chrome.app");
  WizardWindow window(*this);
  std::thread first([&] { wizard(platform, site); });
  const std::optional<test::WizardPage> page = nthPage(runner, 1);
  ASSERT_TRUE(page);

  wizard(platform, site);
  EXPECT_EQ(runner.broughtForward(), std::vector<ProcessId>{812});
  EXPECT_EQ(opened().size(), 1u);
  EXPECT_EQ(exits->now(), 0);

  // The first goes on as if nothing had come.
  EXPECT_EQ(test::request(page->port, "GET", "/api/info?t=" + page->token).status, 200);
  test::request(page->port, "POST", "/api/do?t=" + page->token, R"({"action":"close"})");
  EXPECT_EQ(exits->waitFor(1), 1);
  first.join();

  // Once it has ended, so has its hold: the next download shows its own wizard.
  std::thread next([&] { wizard(platform, site); });
  const std::optional<test::WizardPage> nextPage = nthPage(runner, 2);
  ASSERT_TRUE(nextPage);
  test::request(nextPage->port, "POST", "/api/do?t=" + nextPage->token, R"({"action":"close"})");
  EXPECT_EQ(exits->waitFor(2), 2);
  next.join();
}

// A deployment tool's setup beside a wizard would copy over, or remove, what the
// wizard works on: it fails at once and changes nothing.
TEST_F(WizardFlow, AQuietSetupDuringAWizardFailsAndChangesNothing) {
  writeFile(platform.places.dataDir + "/site.url", site + "\n");
  test::layBundle(homeCopy);
  std::thread running([&] { wizard(platform, site); });
  const std::optional<test::WizardPage> page = nthPage(runner, 1);
  ASSERT_TRUE(page);
  const std::size_t calls = runner.calls().size();

  for (QuietSetup setup : {QuietSetup::install, QuietSetup::removal}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(runQuietly(platform, setup), ExitStatus::failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Mirvane: another Mirvane setup is running\n");
  }
  EXPECT_EQ(runner.calls().size(), calls);
  EXPECT_TRUE(exists(homeCopy));

  test::request(page->port, "POST", "/api/do?t=" + page->token, R"({"action":"close"})");
  EXPECT_EQ(exits->waitFor(1), 1);
  running.join();
}

}  // namespace
}  // namespace mirvane
