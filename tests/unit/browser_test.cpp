/*
 * Tests how a browser is found in the two Applications folders, which command opens an app window
 * in it, when the default handler takes over and how an open window is recognised. An installed
 * browser is just an empty folder with the right name below a temporary root. The recording runner
 * takes the commands, so no browser starts, and the tests compare the argument vectors it kept.
 */
#include "system/browser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/files.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "system/system_clock.h"

namespace mirvane {
namespace {

using test::RecordingRunner;
using test::TempDir;

class BrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    makeDirs(system());
    makeDirs(userApps());
  }
  std::string system() const { return root / "Applications"; }
  // placesIn makes root/home the home folder, so the user's own Applications folder lies below it.
  std::string userApps() const { return root / "home/Applications"; }
  void install(const std::string& folder, const std::string& name) { makeDirs(folder + "/" + name + ".app"); }

  TempDir root;
  RecordingRunner runner;
  SystemClock clock;
  NoAppEvents events;
  // Has to stay below root: members are initialised in the order of their declaration, and this
  // one reads root.path().
  Platform platform{runner, clock, events, test::placesIn(root.path(), ""), Timings{}, 0, [] {}};
};

// The two orders disagree here: a search that finished the system folder first would return Edge.
TEST_F(BrowserTest, PreferenceOrderWinsOverFolderOrder) {
  install(userApps(), "Google Chrome");
  install(system(), "Microsoft Edge");
  ASSERT_TRUE(findBrowser(platform.places));
  EXPECT_EQ(findBrowser(platform.places)->cmd, (Argv{"open", "-na", userApps() + "/Google Chrome.app", "--args"}));
}

TEST_F(BrowserTest, SystemFolderWinsForTheSameBrowser) {
  install(userApps(), "Brave Browser");
  install(system(), "Brave Browser");
  // Element 2 is the bundle's path, after "open" and "-na".
  EXPECT_EQ(findBrowser(platform.places)->cmd[2], system() + "/Brave Browser.app");
}

TEST_F(BrowserTest, PlainFileIsPassedOverAndLinkToFolderCounts) {
  ASSERT_TRUE(writeFile(system() + "/Google Chrome.app", "not a bundle"));
  makeDirs(root / "elsewhere/Opera.app");
  ASSERT_EQ(symlink((root / "elsewhere/Opera.app").c_str(), (userApps() + "/Vivaldi.app").c_str()), 0);
  // The link is returned under its own name, Vivaldi.app, not under that of its target, Opera.app.
  EXPECT_EQ(findBrowser(platform.places)->cmd[2], userApps() + "/Vivaldi.app");
}

TEST_F(BrowserTest, WithoutAHomeOnlyTheSystemFolderIsSearched) {
  // From the working folder, a relative Applications folder would hold a browser.
  install(root / "Applications", "Chromium");
  Places homeless = systemPlaces("", "", "");
  homeless.applications = root / "empty";
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(root.path());
  auto found = findBrowser(homeless);
  // The working folder belongs to the whole process, so it is put back before root is removed and
  // before another test runs.
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(found);
}

TEST_F(BrowserTest, OpenWindowArgumentVector) {
  install(system(), "Chromium");
  // The spaces in the address and the profile show that each stays one argument, with no quoting
  // added.
  const std::string address = "https://site.test/a b/app/?desktop=mac";
  const std::string profile = root / "Application Support/Profile";
  auto window = openWindow(platform, address, profile, {"--window-size=880,600", "--x"});
  EXPECT_TRUE(window.started);
  const Argv expected = {"open", "-na", system() + "/Chromium.app", "--args", "--app=" + address,
                         "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
                         "--class=Mirvane", "--disable-features=Translate", "--window-size=880,600", "--x"};
  EXPECT_EQ(runner.calls(), std::vector<Argv>{expected});
}

TEST_F(BrowserTest, FallsBackToTheDefaultHandler) {
  auto noBrowser = openWindow(platform, "https://site.test", "/p");
  EXPECT_FALSE(noBrowser.started);

  install(system(), "Arc");
  // Only the two-element command, "open" and the address, may start; the longer app-window command
  // gets a null process.
  runner.startOk = [](const Argv& argv) { return argv.size() == 2; };  // the app-window start fails
  auto failedStart = openWindow(platform, "https://site.test", "/p");
  EXPECT_FALSE(failedStart.started);

  auto calls = runner.calls();
  // One call comes from the first openWindow and two from the second: the refused app window, then
  // the default handler. The refused one is listed because the runner records a command before it
  // asks startOk.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], (Argv{"open", "https://site.test"}));
  EXPECT_EQ(calls[1][0], "open");
  EXPECT_EQ(calls[2], (Argv{"open", "https://site.test"}));
}

// The watch reads the plain command lines, without ids: the profile folder anywhere in
// them (also as the start of a longer path, compared with case) counts as the window.
TEST_F(BrowserTest, WindowOpenIsASubstringOfTheCommandLines) {
  runner.captureResult = [](const Argv&) {
    return std::optional<std::string>("/sbin/launchd\n/bin/x --user-data-dir=/home/u/Profile2 --app=y\n");
  };
  EXPECT_TRUE(windowOpen(platform, "/home/u/Profile"));
  EXPECT_FALSE(windowOpen(platform, "/home/u/profile"));
  EXPECT_EQ(runner.calls(), (std::vector<Argv>(2, Argv{"ps", "-axo", "command="})));

  runner.captureResult = [](const Argv&) { return std::optional<std::string>{}; };  // ps failed
  // An unreadable list counts as no window, the same answer as for a closed one.
  EXPECT_FALSE(windowOpen(platform, "/home/u/Profile"));
}

}  // namespace
}  // namespace mirvane
