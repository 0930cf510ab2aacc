// The wizard where Mirvane is installed already: what the info document tells the page
// about the installed copy, the open action on the copy that was found, the removal
// action, and the wizard that "--uninstall" starts.
#include <gtest/gtest.h>

#include <thread>

#include "core/files.h"
#include "core/json_sorted.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/version.h"
#include "support/bundles.h"
#include "support/downloaded_copy.h"
#include "support/loopback.h"
#include "support/versions.h"
#include "system/posix/bundles.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

using test::layBundle;

// Each test gets a new fixture, and with it a temporary root, recording runner and exit counter of
// its own.
class WizardInstalled : public testing::Test, protected test::DownloadedCopy {
 protected:
  // No window of the app is open.
  void SetUp() override {
    // Replaces the handler that DownloadedCopy set: this one answers every captured command, not
    // just ps, with a list that holds launchd alone.
    runner.captureResult = [](const Argv&) { return std::optional<std::string>("  1 /sbin/launchd\n"); };
  }

  boost::json::object info(WizardStart start = WizardStart::install) {
    return Wizard(platform, "https://example.test", start).wizardInfo();
  }
};

// Whatever is installed, the fields the first installation knows keep their values.
TEST_F(WizardInstalled, InfoKeepsItsFieldsAndTellsTheStoredChoicesAndVersion) {
  struct Case {
    const char* name;
    std::function<void()> lay;
    bool installed;
    std::string version;
    bool autostart, games;
  };
  const std::string launchAgent = launchAgentPath(platform.places.home);
  const std::string older = test::olderVersion(), newer = test::newerVersion();
  // The rows share one root and run in order, each on what the rows before it left. The games
  // choice saved as false in the second row is therefore expected in every later one, and moving a
  // row could change its result.
  const Case cases[] = {
      {"nothing installed", [] {}, false, "", false, true},
      {"a copy in the home folder with its choices",
       [&] {
         layBundle(homeCopy, kBundleId, older);
         // Autostart is saved as true as well as given a LaunchAgent, so the next row, which
         // deletes only that file, shows which of the two decides: it expects false.
         savePrefs(platform.places.dataDir, {.games = false, .autostart = true, .lastCheck = 0, .lang = ""});
         makeDirs(parentPath(launchAgent));
         writeFile(launchAgent, "<plist/>");
       },
       true, older, true, false},
      // Start at login is what launchd will do: the LaunchAgent, whatever prefs.json says.
      {"the LaunchAgent gone", [&] { removeFile(launchAgent); }, true, older, false, false},
      {"the system folder's copy comes first", [&] { layBundle(systemCopy, kBundleId, newer); }, true, newer, false, false},
      {"a bundle of another maker has no version of Mirvane",
       [&] {
         // With the older home copy left in place, it could still supply a version. The row
         // expects installed to be true with an empty version.
         removeTree(homeCopy);
         layBundle(systemCopy, "com.example.other", "99.0");
       },
       true, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.lay();
    boost::json::object doc = info();
    // The same text for every row: games stays true here even where the saved choice is false.
    EXPECT_EQ(jsonSorted(doc.at("defaults")),
              R"({"autostart":false,"desktop":false,"games":true,"launch":true,"startmenu":false})");
    EXPECT_EQ(doc.at("dir").as_string(), platform.places.applications);
    EXPECT_EQ(doc.at("mode").as_string(), "install");
    EXPECT_EQ(doc.at("platform").as_string(), "mac");
    EXPECT_EQ(doc.at("version").as_string(), programVersion);
    EXPECT_EQ(doc.at("installed").as_bool(), c.installed);
    EXPECT_EQ(doc.at("installed_version").as_string(), c.version);
    EXPECT_EQ(jsonSorted(doc.at("stored")),
              std::string(R"({"autostart":)") + (c.autostart ? "true" : "false") + R"(,"desktop":false,"games":)" +
                  (c.games ? "true" : "false") + R"(,"launch":true,"startmenu":false})");
  }
}

TEST_F(WizardInstalled, OpenStartsTheCopyThatWasFound) {
  layBundle(homeCopy, kBundleId, test::olderVersion());
  Wizard(platform, "https://example.test").wizardAct("open", {});
  EXPECT_EQ(opened(), (std::vector<Argv>{{"open", "-n", homeCopy}}));
  EXPECT_EQ(exits->now(), 1);
}

TEST_F(WizardInstalled, UninstallRemovesAndStaysOpen) {
  layBundle(homeCopy, kBundleId, test::olderVersion());
  savePrefs(platform.places.dataDir, {});
  Wizard wizardState(platform, "https://example.test");
  wizardState.wizardAct("uninstall", {{"keep", true}});
  // Read without waiting, so the test relies on the removal having finished when wizardAct
  // returns.
  EXPECT_EQ(wizardState.job()->status(), R"({"step":"u_done","pct":100,"done":true,"error":""})");
  EXPECT_FALSE(exists(homeCopy));
  EXPECT_TRUE(exists(platform.places.dataDir + "/prefs.json"));
  // The same Wizard must notice that the copy is gone rather than hold to what was there when it
  // was built.
  EXPECT_FALSE(wizardState.wizardInfo().at("installed").as_bool());
  EXPECT_EQ(exits->now(), 0);
}

// A removal that keeps the data folder takes the LaunchAgent with the copy: the next
// wizard offers start at login as prefs.json kept it.
TEST_F(WizardInstalled, ARemovalThatKeepsTheDataLeavesTheChoicesForTheNextInstallation) {
  layBundle(homeCopy, kBundleId, test::olderVersion());
  // Both values are the opposite of the defaults, so falling back to the defaults could not pass
  // for keeping them.
  savePrefs(platform.places.dataDir, {.games = false, .autostart = true, .lastCheck = 0, .lang = ""});
  const std::string launchAgent = launchAgentPath(platform.places.home);
  makeDirs(parentPath(launchAgent));
  writeFile(launchAgent, "<plist/>");
  Wizard wizardState(platform, "https://example.test");
  wizardState.wizardAct("uninstall", {{"keep", true}});
  ASSERT_EQ(wizardState.job()->status(), R"({"step":"u_done","pct":100,"done":true,"error":""})");
  ASSERT_FALSE(exists(launchAgent));

  const Options kept{{"autostart", true}, {"desktop", false}, {"games", false}, {"launch", true}, {"startmenu", false}};
  EXPECT_EQ(offeredChoices(platform.places), kept);
  // With no copy installed, autostart comes out true although the LaunchAgent is gone; with a copy
  // installed, the table above expects false for the same saved choice.
  EXPECT_EQ(jsonSorted(wizardState.wizardInfo().at("stored")),
            R"({"autostart":true,"desktop":false,"games":false,"launch":true,"startmenu":false})");
}

TEST_F(WizardInstalled, UninstallStartTellsThePageAndTheWindow) {
  EXPECT_EQ(info(WizardStart::uninstall).at("mode").as_string(), "uninstall");

  makeDirs(root / "Applications/Google Chrome.app");
  // On its own thread, because this one has to find the page in the recorded open calls and then
  // post the close.
  std::thread running([&] { wizard(platform, "https://example.test", WizardStart::uninstall); });
  const std::optional<test::WizardPage> page = wizardPage();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mode, "uninstall");
  test::request(page->port, "POST", "/api/do?t=" + page->token, R"({"action":"close"})");
  // Waits for the recorded exit before the join; the join must come before the fixture is
  // destroyed, since the thread uses platform by reference.
  EXPECT_EQ(exits->waitFor(1), 1);
  running.join();
}

}  // namespace
}  // namespace mirvane
