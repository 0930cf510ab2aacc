// The wizard controller in process: its page in an app window, the info document,
// the actions and the watchdog. Ending the process is recorded, not done.
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

#include "core/files.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "support/loopback.h"
#include "support/manual_clock.h"
#include "support/recording_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "system/posix/posix_runner.h"
#include "system/system_clock.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using testing::Exits;
using testing::ManualClock;
using testing::RecordingRunner;
using testing::RunningServer;
using testing::ScopedEnv;
using testing::TempDir;

class WizardFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDirs(parentPath(exe));
    writeFile(exe, "build");
    runner.runResult = [this](const Argv& argv) -> std::optional<int> {
      if (argv[0] != "ditto") return 0;
      if (copyGate) copyGate(argv);
      if (argv[2].starts_with(apps)) return 1;  // the system folder is not writable here
      return PosixRunner().run({std::string(MIRVANE_STANDINS) + "/ditto", argv[1], argv[2]});
    };
  }

  std::vector<Argv> startedPrograms() {
    std::vector<Argv> started;
    for (const Argv& argv : runner.calls())
      if (argv[0] == "open") started.push_back(argv);
    return started;
  }

  TempDir root;
  ScopedEnv lcAll{"LC_ALL", std::nullopt}, lcMessages{"LC_MESSAGES", std::nullopt}, lang{"LANG", "tr_TR.UTF-8"};
  const std::string site = "https://example.test";
  const std::string apps = root / "Applications";
  const std::string homeCopy = root / "home/Applications/Mirvane.app";
  const std::string exe = root / "Downloads/Mirvane.app/Contents/MacOS/Mirvane";
  std::function<void(const Argv&)> copyGate;
  // No agent runs: the quit request before a copy finds a server that knows no route.
  RunningServer noAgent{http::Router{}, {2s, 2s}};
  RecordingRunner runner;
  SystemClock clock;
  NoAppEvents events;
  std::shared_ptr<Exits> exits = std::make_shared<Exits>();
  Platform platform{runner, clock, events, testing::placesIn(root.path(), exe), testing::quickTimings(), noAgent.port(),
                    [exits = exits] { exits->record(); }};
};

TEST_F(WizardFlow, ShowsItsPageInAWindowAndClosesIt) {
  makeDirs(apps + "/Google Chrome.app");
  std::thread running([&] { wizard(platform, site); });

  runner.waitForCalls(1, [](const Argv& argv) { return argv[0] == "open"; });
  const auto started = startedPrograms();
  const Argv window = started.empty() ? Argv{} : started.front();
  ASSERT_GE(window.size(), 6u);
  EXPECT_EQ(window[2], apps + "/Google Chrome.app");
  EXPECT_EQ(window[5], "--user-data-dir=" + root.path() + "/tmp/mirvane-setup-ui");
  EXPECT_EQ(window.back(), "--window-size=880,600");
  std::smatch page;
  ASSERT_TRUE(std::regex_match(window[4], page,
                               std::regex(R"(--app=http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{32})&mode=install)")))
      << window[4];
  auto port = static_cast<unsigned short>(std::stoi(page[1]));
  std::string token = page[2];

  EXPECT_EQ(testing::request(port, "GET", "/api/info?t=" + token).body,
            R"({"defaults":{"autostart":false,"desktop":false,"games":true,"launch":true,"startmenu":false},)"
            R"("dir":")" + apps + R"(","installed":false,"installed_version":"","lang":"tr","mode":"install",)"
            R"("platform":"mac","site":"https://example.test",)"
            R"("stored":{"autostart":false,"desktop":false,"games":true,"launch":true,"startmenu":false},)"
            R"("version":"7.7.0"})" "\n");
  EXPECT_EQ(testing::request(port, "POST", "/api/do?t=" + token, R"({"action":"close"})").body, R"({"ok":1})");
  EXPECT_EQ(exits->waitFor(1), 1);
  ASSERT_EQ(runner.started().size(), 1u);
  EXPECT_TRUE(runner.started().front()->killed);
  running.join();
}

TEST_F(WizardFlow, InstallWithLaunchStartsTheNewCopyAndCloses) {
  auto wizardState = std::make_shared<Wizard>(platform, site);
  EXPECT_FALSE(wizardState->wizardInfo().at("installed").as_bool());
  wizardState->wizardAct("install", {{"launch", true}});
  EXPECT_EQ(wizardState->progress()->status(), R"({"step":"s_done","pct":100,"done":true,"error":""})");
  EXPECT_TRUE(wizardState->wizardInfo().at("installed").as_bool());
  EXPECT_EQ(startedPrograms(), (std::vector<Argv>{{"open", "-n", homeCopy}}));
  EXPECT_EQ(exits->now(), 1);

  // A later launch opens the copy that was installed, not the system folder's.
  wizardState->wizardAct("launch", {});
  EXPECT_EQ(startedPrograms().back(), (Argv{"open", "-n", homeCopy}));
}

TEST_F(WizardFlow, InstallWithoutOptionsSavesFalseAndStaysOpen) {
  Wizard wizardState(platform, site);
  wizardState.wizardAct("install", {});
  EXPECT_EQ(wizardState.installedPath(), homeCopy);
  Prefs saved = loadPrefs(platform.places.dataDir);
  EXPECT_FALSE(saved.games);
  EXPECT_FALSE(saved.autostart);
  EXPECT_TRUE(startedPrograms().empty());
  EXPECT_EQ(exits->now(), 0);
}

TEST_F(WizardFlow, OpenAndLaunchBeforeAnyInstallUseTheSystemCopy) {
  for (const char* action : {"open", "launch"}) {
    Wizard wizardState(platform, site);
    wizardState.wizardAct(action, {});
  }
  EXPECT_EQ(startedPrograms(), (std::vector<Argv>(2, Argv{"open", "-n", apps + "/Mirvane.app"})));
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
  EXPECT_EQ(wizardState.progress()->status(), R"({"step":"s_done","pct":100,"done":true,"error":""})");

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
    Platform platform{runner, clock, events, testing::placesIn("/nowhere", ""), Timings{}, 0,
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
