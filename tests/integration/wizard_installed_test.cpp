// The wizard where Mirvane is installed already: what the info document tells the page
// about the installed copy, the open action on the copy that was found, the removal
// action, and the wizard that "--uninstall" starts.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "core/files.h"
#include "core/installed.h"
#include "core/json_sorted.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "support/bundles.h"
#include "support/loopback.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "system/system_clock.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using testing::Exits;
using testing::layBundle;
using testing::RecordingRunner;
using testing::RunningServer;
using testing::TempDir;

class WizardInstalled : public ::testing::Test {
 protected:
  // No window of the app is open.
  void SetUp() override {
    runner.captureResult = [](const Argv&) { return std::optional<std::string>("  1 /sbin/launchd\n"); };
  }

  boost::json::object info(WizardStart start = WizardStart::install) {
    return Wizard(platform, "https://example.test", start).wizardInfo();
  }
  std::vector<Argv> started() const {
    std::vector<Argv> programs;
    for (const Argv& argv : runner.calls())
      if (argv[0] == "open") programs.push_back(argv);
    return programs;
  }

  TempDir root;
  const std::string systemCopy = root / "Applications/Mirvane.app";
  const std::string homeCopy = root / "home/Applications/Mirvane.app";
  const std::string exe = root / "Downloads/Mirvane.app/Contents/MacOS/Mirvane";
  // No agent runs: the quit request finds a server that knows no route.
  RunningServer noAgent{http::Router{}, {2s, 2s}};
  RecordingRunner runner;
  SystemClock clock;
  NoAppEvents events;
  std::shared_ptr<Exits> exits = std::make_shared<Exits>();
  Platform platform{runner, clock, events, testing::placesIn(root.path(), exe), testing::quickTimings(), noAgent.port(),
                    [exits = exits] { exits->record(); }};
};

// Whatever is installed, the fields the first installation knows keep their values.
TEST_F(WizardInstalled, InfoKeepsItsFieldsAndTellsTheStoredChoicesAndVersion) {
  struct Case {
    const char* name;
    std::function<void()> lay;
    bool installed;
    const char* version;
    bool autostart, games;
  };
  const std::string launchAgent = launchAgentPath(platform.places.home);
  const Case cases[] = {
      {"nothing installed", [] {}, false, "", false, true},
      {"a copy in the home folder with its choices",
       [&] {
         layBundle(homeCopy, kBundleId, "7.6.0");
         savePrefs(platform.places.dataDir, {.games = false, .autostart = true, .lastCheck = 0, .lang = ""});
         makeDirs(parentPath(launchAgent));
         writeFile(launchAgent, "<plist/>");
       },
       true, "7.6.0", true, false},
      // Start at login is what launchd will do: the LaunchAgent, whatever prefs.json says.
      {"the LaunchAgent gone", [&] { removeFile(launchAgent); }, true, "7.6.0", false, false},
      {"the system folder's copy comes first", [&] { layBundle(systemCopy, kBundleId, "8.0.1"); }, true, "8.0.1", false,
       false},
      {"a bundle of another maker has no version of Mirvane",
       [&] {
         removeTree(homeCopy);
         layBundle(systemCopy, "com.example.other", "99.0");
       },
       true, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.lay();
    boost::json::object doc = info();
    EXPECT_EQ(jsonSorted(doc.at("defaults")),
              R"({"autostart":false,"desktop":false,"games":true,"launch":true,"startmenu":false})");
    EXPECT_EQ(doc.at("dir").as_string(), platform.places.applications);
    EXPECT_EQ(doc.at("mode").as_string(), "install");
    EXPECT_EQ(doc.at("platform").as_string(), "mac");
    EXPECT_EQ(doc.at("version").as_string(), "7.7.0");
    EXPECT_EQ(doc.at("installed").as_bool(), c.installed);
    EXPECT_EQ(doc.at("installed_version").as_string(), c.version);
    EXPECT_EQ(jsonSorted(doc.at("stored")),
              std::string(R"({"autostart":)") + (c.autostart ? "true" : "false") + R"(,"desktop":false,"games":)" +
                  (c.games ? "true" : "false") + R"(,"launch":true,"startmenu":false})");
  }
}

TEST_F(WizardInstalled, OpenStartsTheCopyThatWasFound) {
  layBundle(homeCopy, kBundleId, "7.6.0");
  Wizard(platform, "https://example.test").wizardAct("open", {});
  EXPECT_EQ(started(), (std::vector<Argv>{{"open", "-n", homeCopy}}));
  EXPECT_EQ(exits->now(), 1);
}

TEST_F(WizardInstalled, UninstallRemovesAndStaysOpen) {
  layBundle(homeCopy, kBundleId, "7.6.0");
  savePrefs(platform.places.dataDir, {});
  Wizard wizardState(platform, "https://example.test");
  wizardState.wizardAct("uninstall", {{"keep", true}});
  EXPECT_EQ(wizardState.progress()->status(), R"({"step":"u_done","pct":100,"done":true,"error":""})");
  EXPECT_FALSE(exists(homeCopy));
  EXPECT_TRUE(exists(platform.places.dataDir + "/prefs.json"));
  EXPECT_FALSE(wizardState.wizardInfo().at("installed").as_bool());
  EXPECT_EQ(exits->now(), 0);
}

TEST_F(WizardInstalled, UninstallStartTellsThePageAndTheWindow) {
  EXPECT_EQ(info(WizardStart::uninstall).at("mode").as_string(), "uninstall");

  makeDirs(root / "Applications/Google Chrome.app");
  std::thread running([&] { wizard(platform, "https://example.test", WizardStart::uninstall); });
  Argv window;
  for (int tries = 0; tries < 500 && window.empty(); ++tries) {
    if (!started().empty()) window = started().front();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GE(window.size(), 6u);
  EXPECT_TRUE(std::regex_match(window[4], std::regex(R"(--app=http://127\.0\.0\.1:\d+/\?t=[0-9a-f]{32}&mode=uninstall)")))
      << window[4];
  std::smatch page;
  std::regex_search(window[4], page, std::regex(R"(:(\d+)/\?t=([0-9a-f]{32}))"));
  testing::request(static_cast<unsigned short>(std::stoi(page[1])), "POST", "/api/do?t=" + std::string(page[2]),
                   R"({"action":"close"})");
  EXPECT_EQ(exits->waitFor(1), 1);
  running.join();
}

}  // namespace
}  // namespace mirvane
