// The wizard controller in process: its page in an app window, the info document,
// the actions and the watchdog. Ending the process is recorded, not done.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/files.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/version.h"
#include "support/downloaded_copy.h"
#include "support/loopback.h"
#include "support/manual_clock.h"
#include "support/quitting_agent.h"
#include "support/scoped_env.h"
#include "system/posix/posix_runner.h"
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

}  // namespace
}  // namespace mirvane
