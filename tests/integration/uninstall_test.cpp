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
#include <thread>

#include "core/files.h"
#include "core/installed.h"
#include "core/paths.h"
#include "http/unique_fd.h"
#include "support/bundles.h"
#include "support/loopback.h"
#include "support/manual_clock.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "system/posix/posix_runner.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using testing::layBundle;
using testing::ManualClock;
using testing::RecordingRunner;
using testing::RunningServer;
using testing::TempDir;

// An agent that ends on "/quit" as the real one does: it answers, and its port is free
// at once.
class QuittingAgent {
 public:
  unsigned short port() const { return port_; }
  std::atomic<int> quits = 0;

 private:
  void quit() {
    ++quits;
    ::shutdown(listener_.get(), SHUT_RDWR);
  }

  UniqueFd listener_{http::listenLoopback(0)};
  const unsigned short port_ = http::boundPort(listener_.get());
  http::ServerThread server_{
      listener_.get(), http::Router{{{"/quit", {[this](const http::Request&, http::Response&) { quit(); }}}}},
      {2s, 2s}};
};

class UninstallTest : public ::testing::Test {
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
  }

  const Places& places() const { return platform.places; }
  bool uninstall(const Options& opts) { return macUninstall(platform, opts, progress); }
  std::vector<Argv> registrations() const { return runner.calls(); }

  TempDir root;
  const std::string systemCopy = root / "Applications/Mirvane.app";
  const std::string homeCopy = root / "home/Applications/Mirvane.app";
  const std::string launchAgent = root / "home/Library/LaunchAgents/app.mirvane.desktop.plist";
  const std::string download = root / "Downloads/Mirvane.app";
  Job progress;
  QuittingAgent agent;
  RecordingRunner runner;
  ManualClock clock{1700000000};
  NoAppEvents events;
  Platform platform{runner,
                    clock,
                    events,
                    testing::placesIn(root.path(), download + "/Contents/MacOS/Mirvane"),
                    testing::quickTimings(),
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
    const std::size_t before = runner.calls().size();

    EXPECT_FALSE(uninstall({}));
    EXPECT_EQ(progress.status(), R"({"step":"u_files","pct":70,"done":false,"error":"u_files|)" + systemCopy +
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

TEST_F(UninstallTest, WithoutAHomeTouchesNothing) {
  platform.places = systemPlaces(platform.places.executable, "", root / "tmp");
  platform.places.applications = root / "Applications";
  EXPECT_FALSE(uninstall({}));
  EXPECT_EQ(progress.status(),
            R"({"step":"u_close","pct":10,"done":false,"error":"u_close|HOME is not set: nothing was removed"})");
  EXPECT_EQ(agent.quits, 0);
  EXPECT_TRUE(registrations().empty());
  EXPECT_TRUE(isMirvaneBundle(systemCopy));
}

TEST_F(UninstallTest, AnAgentThatDoesNotQuitStopsTheRemoval) {
  RunningServer stubborn{http::Router{{{"/quit", {[](const http::Request&, http::Response&) {}}}}}, {2s, 2s}};
  platform.agentPort = stubborn.port();
  EXPECT_FALSE(uninstall({}));
  EXPECT_EQ(progress.status(),
            R"({"step":"u_close","pct":10,"done":false,"error":"u_close|the running Mirvane did not quit"})");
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

// The system folder leads, through a link, to the download the program runs from:
// that is no installed copy to remove.
TEST_F(UninstallTest, NeverRemovesTheDownloadItRunsFrom) {
  layBundle(download);
  removeTree(root / "Applications");
  ASSERT_EQ(symlink((root / "Downloads").c_str(), (root / "Applications").c_str()), 0);
  EXPECT_FALSE(uninstall({}));
  EXPECT_EQ(progress.status(), R"({"step":"u_files","pct":70,"done":false,"error":"u_files|)" + systemCopy +
                                   R"(: the copy this program runs from, left in place"})");
  EXPECT_TRUE(isMirvaneBundle(download));
  EXPECT_FALSE(exists(homeCopy));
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
  EXPECT_EQ(progress.status(), R"({"step":"u_files","pct":70,"done":false,"error":"u_files|)" + homeCopy +
                                   R"(: Permission denied"})");
  EXPECT_TRUE(isMirvaneBundle(homeCopy));
  EXPECT_TRUE(exists(places().dataDir));
  ASSERT_EQ(chmod((root / "home/Applications").c_str(), 0755), 0);
  ASSERT_TRUE(uninstall({}));
  EXPECT_FALSE(exists(homeCopy));
}

}  // namespace
}  // namespace mirvane
