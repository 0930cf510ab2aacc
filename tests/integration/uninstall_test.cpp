// The removal with the system folders re-rooted into a temporary folder: the
// registration tool is the project's stand-in, reached through a recording runner,
// and loopback servers play the running agent.
#include "system/uninstall.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "core/files.h"
#include "core/paths.h"
#include "http/unique_fd.h"
#include "support/bundles.h"
#include "support/loopback.h"
#include "support/manual_clock.h"
#include "support/quitting_agent.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "system/posix/bundles.h"
#include "system/posix/mac_places.h"
#include "system/posix/posix_runner.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using test::layBundle;
using test::ManualClock;
using test::QuittingAgent;
using test::RecordingRunner;
using test::RunningServer;
using test::TempDir;

class UninstallTest : public testing::Test {
 protected:
  void SetUp() override {
    layBundle(systemCopy);
    layBundle(homeCopy);
    makeDirs(parentPath(launchAgent));
    writeFile(launchAgent, "<plist/>");
    makeDirs(places().dataDir + "/Profile");
    writeFile(places().dataDir + "/prefs.json", "{}");
    writeFile(places().dataDir + "/Profile/Cookies", "sign-in");
    runner.runResult = [](const Argv& argv) -> std::optional<int> {
      Argv standin = argv;
      standin[0] = std::string(MIRVANE_STANDINS) + "/lsregister";
      return PosixRunner().run(standin);
    };
    // Every wait lets real time pass too, so that an agent can end meanwhile.
    clock.onSleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(5ms); };
    runner.captureResult = [this](const Argv&) {
      std::string listing = "  1 /sbin/launchd\n";
      for (const auto& [id, command] : browsers) listing += std::to_string(id) + " " + command + "\n";
      return std::optional<std::string>(listing);
    };
    runner.onTerminate = [this](ProcessId id) {
      dataAtTermination.push_back(exists(places().dataDir + "/Profile/Cookies"));
      if (stubborn.contains(id)) return;
      browsers.erase(id);
      // Its helpers end with it.
      std::erase_if(browsers, [](const auto& browser) { return browser.second.find("--type=") != std::string::npos; });
    };
  }

  const Places& places() const { return platform.places; }
  bool uninstall(const Options& opts) { return runRemoval(platform, opts, progress); }
  std::vector<Argv> registrations() const {
    std::vector<Argv> found;
    for (const Argv& call : runner.calls())
      if (call.front() == places().lsregister) found.push_back(call);
    return found;
  }

  TempDir root;
  const std::string systemCopy = root / "Applications/Mirvane.app";
  const std::string homeCopy = root / "home/Applications/Mirvane.app";
  const std::string launchAgent = root / "home/Library/LaunchAgents/app.mirvane.desktop.plist";
  const std::string download = root / "Downloads/Mirvane.app";
  Job progress;
  QuittingAgent agent;
  RecordingRunner runner;
  // The browsers that run, as the process list shows them; a termination ends each but
  // the stubborn ones.
  std::map<ProcessId, std::string> browsers;
  std::set<ProcessId> stubborn;
  std::vector<bool> dataAtTermination;
  ManualClock clock{1700000000};
  NoAppEvents events;
  Platform platform{runner,
                    clock,
                    events,
                    test::placesIn(root.path(), download + "/Contents/MacOS/Mirvane"),
                    test::quickTimings(),
                    agent.port(),
                    [] {}};
};

constexpr const char* kDone = R"({"step":"u_done","pct":100,"done":true,"error":""})";

TEST_F(UninstallTest, RemovesEverythingOfTheInstallation) {
  ASSERT_TRUE(uninstall({}));
  EXPECT_EQ(progress.status(), kDone);
  EXPECT_EQ(agent.quits, 1);
  EXPECT_EQ(registrations(), (std::vector<Argv>{{places().lsregister, "-u", systemCopy},
                                                {places().lsregister, "-u", homeCopy}}));
  for (const std::string& gone : {systemCopy, homeCopy, launchAgent, places().dataDir}) {
    EXPECT_FALSE(exists(gone)) << gone;
  }
  // The folders around them are the user's.
  EXPECT_TRUE(isDir(root / "Applications"));
  EXPECT_TRUE(isDir(root / "home/Applications"));
  EXPECT_TRUE(isDir(root / "home/Library/Application Support"));
}

TEST_F(UninstallTest, KeepLeavesTheDataFolderWhole) {
  ASSERT_TRUE(uninstall({{"keep", true}}));
  EXPECT_EQ(readFile(places().dataDir + "/Profile/Cookies"), "sign-in");
  EXPECT_EQ(readFile(places().dataDir + "/prefs.json"), "{}");
  EXPECT_FALSE(exists(systemCopy));
  EXPECT_FALSE(exists(launchAgent));
}

// What a reader of the record sees at each call out: the agent, each registration.
TEST_F(UninstallTest, ReportsEachStepInOrder) {
  std::vector<std::string> seen;
  auto run = runner.runResult;
  runner.runResult = [&](const Argv& argv) {
    seen.push_back(progress.status());
    return run(argv);
  };
  ASSERT_TRUE(uninstall({}));
  seen.push_back(progress.status());
  EXPECT_EQ(seen, (std::vector<std::string>{R"({"step":"u_reg","pct":40,"done":false,"error":""})",
                                            R"({"step":"u_reg","pct":40,"done":false,"error":""})", kDone}));
}

// The site's window runs on the profile in the data folder, kept or not: it ends
// before anything is removed. The wizard's window and a folder that only begins like
// the profile are none of the removal's.
TEST_F(UninstallTest, EndsTheAppsWindowsFirst) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keep" : "everything");
    const std::string profile = places().dataDir + "/Profile";
    browsers = {{812, "Chrome --app=https://site.test/app/?desktop=mac --user-data-dir=" + profile},
                {813, "Chrome Helper --type=renderer --user-data-dir=" + profile + "/Default"},
                {900, "Chrome --user-data-dir=" + places().wizardProfileDir + " --app=http://127.0.0.1:5/"},
                {901, "Chrome --user-data-dir=" + profile + "2"}};
    dataAtTermination.clear();
    const std::size_t before = runner.terminated().size();
    ASSERT_TRUE(uninstall({{"keep", keep}}));
    EXPECT_EQ(progress.status(), kDone);
    const std::vector<ProcessId> terminated = runner.terminated();
    // The browser alone is asked: its helper ends with it.
    EXPECT_EQ(std::vector<ProcessId>(terminated.begin() + static_cast<std::ptrdiff_t>(before), terminated.end()),
              (std::vector<ProcessId>{812}));
    EXPECT_EQ(dataAtTermination, (std::vector<bool>{true}));
    EXPECT_EQ(browsers.size(), 2u);
    EXPECT_EQ(exists(places().dataDir + "/Profile/Cookies"), keep);
  }
}

// A window that does not end keeps everything in place, so that the user may close it
// and try again.
TEST_F(UninstallTest, AWindowThatStaysStopsTheRemoval) {
  browsers = {{812, "Chrome --user-data-dir=" + places().dataDir + "/Profile"}};
  stubborn = {812};
  EXPECT_FALSE(uninstall({}));
  EXPECT_EQ(progress.status(),
            R"({"step":"u_close","pct":10,"done":false,"error":"e_close|a Mirvane window did not close"})");
  EXPECT_EQ(runner.terminated(), std::vector<ProcessId>{812});  // asked once, not again and again
  EXPECT_TRUE(exists(launchAgent));
  EXPECT_TRUE(isMirvaneBundle(systemCopy));
  EXPECT_TRUE(isMirvaneBundle(homeCopy));
  EXPECT_EQ(readFile(places().dataDir + "/Profile/Cookies"), "sign-in");
  EXPECT_TRUE(registrations().empty());

  browsers.clear();  // the user closes it
  ASSERT_TRUE(uninstall({}));
  EXPECT_FALSE(exists(places().dataDir));
}

TEST_F(UninstallTest, NothingInstalledIsNoFailure) {
  removeTree(systemCopy);
  removeTree(homeCopy);
  removeFile(launchAgent);
  ASSERT_TRUE(uninstall({}));
  EXPECT_EQ(progress.status(), kDone);
  EXPECT_TRUE(registrations().empty());
}

// A bundle of another maker, or a plain file, where Mirvane would be: left whole and
// named, while everything else is removed.
TEST_F(UninstallTest, LeavesWhatIsNotMirvanesAndSaysSo) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> lay;
  };
  const Case cases[] = {
      {"another identifier", [](const std::string& path) { layBundle(path, "com.example.other"); }},
      {"no Info.plist", [](const std::string& path) { makeDirs(path + "/Contents"); }},
      {"a plain file", [](const std::string& path) { writeFile(path, "not a bundle"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeTree(systemCopy);
    layBundle(homeCopy);
    makeDirs(root / "Applications");
    c.lay(systemCopy);
    const std::size_t before = registrations().size();

    EXPECT_FALSE(uninstall({}));
    EXPECT_EQ(progress.status(), R"({"step":"u_files","pct":70,"done":false,"error":"e_files|)" + systemCopy +
                                     R"(: not a Mirvane bundle, left in place"})");
    EXPECT_TRUE(exists(systemCopy));
    EXPECT_FALSE(exists(homeCopy));
    EXPECT_FALSE(exists(places().dataDir));
    const std::vector<Argv> calls = registrations();
    EXPECT_EQ(std::vector<Argv>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
              (std::vector<Argv>{{places().lsregister, "-u", homeCopy}}));
  }
  EXPECT_EQ(readFile(systemCopy), "not a bundle");
}

// Links are removed as links: neither a link at an install path, nor one inside a
// copy, nor a data folder that is a link leads the removal anywhere else.
TEST_F(UninstallTest, NeverFollowsALinkOutOfWhatItRemoves) {
  const std::string elsewhere = root / "elsewhere";
  layBundle(elsewhere + "/Mirvane.app");
  makeDirs(elsewhere + "/data");
  writeFile(elsewhere + "/data/keep.txt", "the user's");
  removeTree(systemCopy);
  ASSERT_EQ(symlink((elsewhere + "/Mirvane.app").c_str(), systemCopy.c_str()), 0);
  ASSERT_EQ(symlink((elsewhere + "/data").c_str(), (homeCopy + "/Contents/Resources").c_str()), 0);
  removeTree(places().dataDir);
  ASSERT_EQ(symlink((elsewhere + "/data").c_str(), places().dataDir.c_str()), 0);

  ASSERT_TRUE(uninstall({}));
  EXPECT_EQ(progress.status(), kDone);
  for (const std::string& gone : {systemCopy, homeCopy, places().dataDir}) {
    struct stat st{};
    EXPECT_NE(lstat(gone.c_str(), &st), 0) << gone;
  }
  EXPECT_TRUE(isMirvaneBundle(elsewhere + "/Mirvane.app"));
  EXPECT_EQ(readFile(elsewhere + "/data/keep.txt"), "the user's");
  // A link is no copy to unregister: the registration tool would follow it.
  EXPECT_EQ(registrations(), (std::vector<Argv>{{places().lsregister, "-u", homeCopy}}));
}

// A copy whose Contents folder is a link to another bundle's: the link goes, and
// nothing behind it, the other bundle's Info.plist included.
TEST_F(UninstallTest, NeverRemovesThroughALinkedContentsFolder) {
  const std::string elsewhere = root / "elsewhere/Mirvane.app";
  layBundle(elsewhere);
  removeTree(systemCopy);
  makeDirs(systemCopy);
  ASSERT_EQ(symlink((elsewhere + "/Contents").c_str(), (systemCopy + "/Contents").c_str()), 0);
  ASSERT_TRUE(uninstall({}));
  EXPECT_FALSE(exists(systemCopy));
  EXPECT_TRUE(isMirvaneBundle(elsewhere));
  EXPECT_EQ(readFile(elsewhere + "/Contents/MacOS/Mirvane"), "build");
}

TEST_F(UninstallTest, WithoutAHomeTouchesNothing) {
  platform.places = systemPlaces(platform.places.executable, "", root / "tmp");
  platform.places.applications = root / "Applications";
  EXPECT_FALSE(uninstall({}));
  EXPECT_EQ(progress.status(),
            R"({"step":"u_close","pct":10,"done":false,)"
            R"("error":"e_folders|HOME is not set to an absolute path: nothing was removed"})");
  EXPECT_EQ(agent.quits, 0);
  EXPECT_TRUE(registrations().empty());
  EXPECT_TRUE(isMirvaneBundle(systemCopy));
}

TEST_F(UninstallTest, AnAgentThatDoesNotQuitStopsTheRemoval) {
  RunningServer stubborn{http::Router{{{"/quit", {[](const http::Request&, http::Response&) {}}}}}, {2s, 2s}};
  platform.agentPort = stubborn.port();
  EXPECT_FALSE(uninstall({}));
  EXPECT_EQ(progress.status(), R"({"step":"u_close","pct":10,"done":false,"error":"e_close|)"
                               R"(the running Mirvane did not quit: Address already in use"})");
  EXPECT_TRUE(exists(launchAgent));
  EXPECT_TRUE(isMirvaneBundle(systemCopy));
}

TEST_F(UninstallTest, SomethingElseOnTheAgentPortIsNoAgent) {
  RunningServer other{http::Router{}, {2s, 2s}};
  platform.agentPort = other.port();
  ASSERT_TRUE(uninstall({}));
  EXPECT_EQ(agent.quits, 0);
}

TEST_F(UninstallTest, RemovesTheCopyItRunsFromWhenThatIsInstalled) {
  platform.places.executable = homeCopy + "/Contents/MacOS/Mirvane";
  ASSERT_TRUE(uninstall({}));
  EXPECT_FALSE(exists(homeCopy));
}

// The system folder leads, through a link, to the copy the program runs from: the
// program's own path is resolved, and so is the install path before the two are
// compared. That copy is installed, and its removal removes it.
TEST_F(UninstallTest, RemovesTheCopyItRunsFromThroughALinkedFolder) {
  layBundle(download);
  removeTree(root / "Applications");
  ASSERT_EQ(symlink((root / "Downloads").c_str(), (root / "Applications").c_str()), 0);
  ASSERT_TRUE(uninstall({}));
  EXPECT_FALSE(exists(download));
  EXPECT_FALSE(exists(homeCopy));
}

// A program that runs from inside a copy is not taken with it.
TEST_F(UninstallTest, NeverRemovesACopyThatHoldsTheProgram) {
  platform.places.executable = systemCopy + "/Contents/Resources/Inner.app/Contents/MacOS/Mirvane";
  layBundle(systemCopy + "/Contents/Resources/Inner.app");
  EXPECT_FALSE(uninstall({}));
  EXPECT_EQ(progress.status(), R"({"step":"u_files","pct":70,"done":false,"error":"e_files|)" + systemCopy +
                                   R"(: holds the copy this program runs from, left in place"})");
  EXPECT_TRUE(isMirvaneBundle(systemCopy));
  EXPECT_FALSE(exists(homeCopy));
}

// With the home's Applications folder a link to the system's, or a home of "/", both
// install paths name one bundle: it is one copy, unregistered and removed once.
TEST_F(UninstallTest, OneBundleReachedByTwoPathsIsOneCopy) {
  removeTree(root / "home/Applications");
  ASSERT_EQ(symlink((root / "Applications").c_str(), (root / "home/Applications").c_str()), 0);
  ASSERT_TRUE(uninstall({}));
  EXPECT_EQ(progress.status(), kDone);
  EXPECT_EQ(registrations(), (std::vector<Argv>{{places().lsregister, "-u", systemCopy}}));
  EXPECT_FALSE(exists(systemCopy));
  EXPECT_FALSE(exists(places().dataDir));
}

// Whatever is put in a checked copy's place before the removal takes it (here while
// the copy is unregistered) goes back to its place, whole, and is named.
TEST_F(UninstallTest, WhatReplacedACheckedCopyIsPutBack) {
  const std::string elsewhere = root / "elsewhere/Mirvane.app";
  layBundle(elsewhere);
  const std::pair<const char*, std::function<void()>> swaps[] = {
      {"another Mirvane bundle", [&] { layBundle(systemCopy); }},
      {"another program's bundle", [&] { layBundle(systemCopy, "com.example.other"); }},
      {"a link to a bundle elsewhere", [&] { ASSERT_EQ(symlink(elsewhere.c_str(), systemCopy.c_str()), 0); }},
  };
  for (const auto& [name, swap] : swaps) {
    SCOPED_TRACE(name);
    removeTree(systemCopy);
    layBundle(systemCopy);
    removeTree(root / "aside");
    runner.runResult = [this, &swapIn = swap](const Argv& argv) -> std::optional<int> {
      if (argv.back() != systemCopy) return 0;
      // Moved, not deleted: a new file could take a deleted one's inode number.
      std::rename(systemCopy.c_str(), (root / "aside").c_str());
      swapIn();
      return 0;
    };
    EXPECT_FALSE(uninstall({}));
    EXPECT_EQ(progress.status(), R"({"step":"u_files","pct":70,"done":false,"error":"e_files|)" + systemCopy +
                                     R"(: changed after it was checked, left in place"})");
    EXPECT_TRUE(exists(systemCopy + "/Contents/Info.plist"));
    EXPECT_FALSE(exists(root / "Applications/.Mirvane.app.removing"));
    EXPECT_TRUE(isMirvaneBundle(elsewhere));
  }
}

// Remains under the removal's own name are cleared only when they are Mirvane's: a
// whole copy, or one cut short after its Info.plist, which goes last, and so nothing
// but folders. Anything else there is left, and so is the copy that would need the
// name.
TEST_F(UninstallTest, RemainsAreClearedOnlyWhenTheyAreMirvanes) {
  const std::string remains = root / "Applications/.Mirvane.app.removing";
  struct Case {
    const char* name;
    std::function<void()> lay;
    bool cleared;
  } cases[] = {
      {"a whole copy", [&] { layBundle(remains); }, true},
      {"folders only", [&] { makeDirs(remains + "/Contents/MacOS"); }, true},
      {"another program's bundle", [&] { layBundle(remains, "com.example.other"); }, false},
      {"files without an Info.plist", [&] { writeFile(remains + "/Contents/MacOS/Mirvane", "theirs"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeTree(remains);
    layBundle(systemCopy);
    c.lay();
    if (c.cleared) {
      ASSERT_TRUE(uninstall({}));
      EXPECT_FALSE(exists(remains));
      EXPECT_FALSE(exists(systemCopy));
      continue;
    }
    EXPECT_FALSE(uninstall({}));
    EXPECT_EQ(progress.status(), R"({"step":"u_files","pct":70,"done":false,"error":"e_files|)" + remains +
                                     R"(: not a Mirvane bundle, left in place\n)" + systemCopy +
                                     R"(: left in place, as )" + remains + R"( is not Mirvane's"})");
    EXPECT_TRUE(exists(remains + "/Contents"));
    EXPECT_TRUE(isMirvaneBundle(systemCopy));
  }
}

// A removal cut short leaves remains under a name no app has; the next run clears
// them and finishes.
TEST_F(UninstallTest, ASecondRunFinishesWhatTheFirstLeft) {
  const std::string remains = root / "home/Applications/.Mirvane.app.removing";
  layBundle(remains);
  removeTree(homeCopy);
  ASSERT_TRUE(uninstall({{"keep", true}}));
  EXPECT_FALSE(exists(remains));
  EXPECT_FALSE(exists(systemCopy));
}

TEST_F(UninstallTest, AFolderItMayNotChangeStopsAtItsStep) {
  if (geteuid() == 0) GTEST_SKIP() << "root may change any folder; the black-box test runs this as nobody";
  ASSERT_EQ(chmod((root / "home/Applications").c_str(), 0555), 0);
  EXPECT_FALSE(uninstall({}));
  EXPECT_EQ(progress.status(), R"({"step":"u_files","pct":70,"done":false,"error":"e_files|)" + homeCopy +
                                   R"(: Permission denied"})");
  EXPECT_TRUE(isMirvaneBundle(homeCopy));
  EXPECT_TRUE(exists(places().dataDir));
  ASSERT_EQ(chmod((root / "home/Applications").c_str(), 0755), 0);
  ASSERT_TRUE(uninstall({}));
  EXPECT_FALSE(exists(homeCopy));
}

}  // namespace
}  // namespace mirvane
