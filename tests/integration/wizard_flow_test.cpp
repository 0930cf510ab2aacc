// The wizard controller in process: its page in an app window, the info document,
// the actions and the watchdog. Ending the process is recorded, not done.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <regex>
#include <thread>

#include "core/files.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/site.h"
#include "support/loopback_http.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "system/posix_runner.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using testing::httpExchange;
using testing::RecordingRunner;
using testing::ScopedEnv;
using testing::TempDir;

Timings quickTimings() {
  Timings timings;
  timings.quitWait = 1ms;
  timings.registerWait = 1ms;
  timings.closeDelay = 5ms;
  timings.launchDelay = 5ms;
  timings.watchdogPeriod = 20ms;
  return timings;
}

// Counts the times the process would have ended.
struct Exits {
  std::mutex mu;
  std::condition_variable changed;
  int count = 0;

  void record() {
    std::lock_guard lock(mu);
    ++count;
    changed.notify_all();
  }
  int waitFor(int wanted) {
    std::unique_lock lock(mu);
    changed.wait_for(lock, 5s, [&] { return count >= wanted; });
    return count;
  }
  int now() {
    std::lock_guard lock(mu);
    return count;
  }
};

class WizardFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDirs(parentPath(exe));
    writeFile(exe, "build");
    siteURL = "https://example.test";
    runner.runResult = [this](const Argv& argv) -> std::optional<int> {
      if (argv[0] != "ditto") return 0;
      if (copyGate) copyGate(argv);
      if (argv[2].starts_with(apps)) return 1;  // the system folder is not writable here
      return PosixRunner().run({std::string(MIRVANE_STANDINS) + "/ditto", argv[1], argv[2]});
    };
  }
  void TearDown() override { siteURL.clear(); }

  WizardHooks hooks() {
    WizardHooks made;
    made.exit = [exits = exits] { exits->record(); };
    made.install.quitAgent = [] {};
    return made;
  }
  std::vector<Argv> startedPrograms() {
    std::vector<Argv> started;
    for (const Argv& argv : runner.calls())
      if (argv[0] == "open") started.push_back(argv);
    return started;
  }

  TempDir root;
  ScopedEnv home{"HOME", root / "home"};
  ScopedEnv lcAll{"LC_ALL", std::nullopt}, lcMessages{"LC_MESSAGES", std::nullopt}, lang{"LANG", "tr_TR.UTF-8"};
  const std::string apps = root / "Applications";
  const std::string homeCopy = root / "home/Applications/Mirvane.app";
  const std::string exe = root / "Downloads/Mirvane.app/Contents/MacOS/Mirvane";
  RecordingRunner runner;
  std::function<void(const Argv&)> copyGate;
  Platform platform{runner, {.applications = apps, .lsregister = root / "lsregister"}, quickTimings()};
  std::shared_ptr<Exits> exits = std::make_shared<Exits>();
};

TEST_F(WizardFlow, ShowsItsPageInAWindowAndClosesIt) {
  makeDirs(apps + "/Google Chrome.app");
  ScopedEnv tmpdir("TMPDIR", root / "tmp/");
  std::thread running([&] { wizard(platform, exe, hooks()); });

  Argv window;
  for (int tries = 0; tries < 500 && window.empty(); ++tries) {
    auto started = startedPrograms();
    if (!started.empty()) window = started.front();
    std::this_thread::sleep_for(10ms);
  }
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

  EXPECT_EQ(httpExchange(port, "GET", "/api/info?t=" + token).body,
            R"({"defaults":{"autostart":false,"desktop":false,"games":true,"launch":true,"startmenu":false},)"
            R"("dir":")" + apps + R"(","installed":false,"lang":"tr","mode":"install","platform":"mac",)"
            R"("site":"https://example.test","version":"7.7.0"})" "\n");
  EXPECT_EQ(httpExchange(port, "POST", "/api/do?t=" + token, R"({"action":"close"})").body, R"({"ok":1})");
  EXPECT_EQ(exits->waitFor(1), 1);
  ASSERT_EQ(runner.started().size(), 1u);
  EXPECT_TRUE(runner.started().front()->killed);
  running.join();
}

TEST_F(WizardFlow, InstallWithLaunchStartsTheNewCopyAndCloses) {
  auto wizardState = std::make_shared<Wizard>(platform, exe, hooks());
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
  Wizard wizardState(platform, exe, hooks());
  wizardState.wizardAct("install", {});
  EXPECT_EQ(wizardState.installedPath(), homeCopy);
  Prefs saved = loadPrefs(dataDir());
  EXPECT_FALSE(saved.games);
  EXPECT_FALSE(saved.autostart);
  EXPECT_TRUE(startedPrograms().empty());
  EXPECT_EQ(exits->now(), 0);
}

TEST_F(WizardFlow, OpenAndLaunchBeforeAnyInstallUseTheSystemCopy) {
  for (const char* action : {"open", "launch"}) {
    Wizard wizardState(platform, exe, hooks());
    wizardState.wizardAct(action, {});
  }
  EXPECT_EQ(startedPrograms(), (std::vector<Argv>(2, Argv{"open", "-n", apps + "/Mirvane.app"})));
  EXPECT_EQ(exits->now(), 2);
}

TEST_F(WizardFlow, OtherActionNamesDoNothing) {
  Wizard wizardState(platform, exe, hooks());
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
  Wizard wizardState(platform, exe, hooks());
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

TEST_F(WizardFlow, WatchdogEndsOnlyAfterTheLimitOfSilence) {
  platform.timings.watchdogLimitSeconds = 1;
  Wizard wizardState(platform, exe, hooks());
  std::atomic<bool> pageOpen = true;
  std::thread page([&] {
    while (pageOpen) {
      wizardState.touch();
      std::this_thread::sleep_for(20ms);
    }
  });
  std::thread watching([&] { wizardState.watchdog(); });
  // A second-long limit is met exactly at many ticks in this span; exactly the limit
  // is not more than it.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(exits->now(), 0);
  pageOpen = false;
  page.join();
  EXPECT_EQ(exits->waitFor(1), 1);
  watching.join();
}

}  // namespace
}  // namespace mirvane
