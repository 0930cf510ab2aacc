// The installation with the system folders re-rooted into a temporary folder: a
// recording runner stands in for the macOS tools and copies through the project's
// ditto stand-in, and a loopback server stands in for a running agent.
#include "system/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/json/parse.hpp>
#include <future>
#include <set>

#include "core/files.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/version.h"
#include "support/bundles.h"
#include "support/loopback.h"
#include "support/manual_clock.h"
#include "support/quitting_agent.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "system/posix/mac_places.h"
#include "system/posix/posix_runner.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::RecordingRunner;
using test::QuittingAgent;
using test::RunningServer;
using test::TempDir;

class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    makeDirs(source + "/Contents/MacOS");
    writeFile(exe(), "new build");
    writeFile(source + "/Contents/Info.plist", "<plist/>");
    runner.runResult = [this](const Argv& argv) -> std::optional<int> {
      record(lastElement(argv[0]));
      if (argv[0] != "ditto") return 0;
      if (refused.count(parentPath(argv[2]))) return 1;
      return PosixRunner().run({std::string(MIRVANE_STANDINS) + "/ditto", argv[1], argv[2]});
    };
    clock.onSleep = [this](std::chrono::milliseconds wait) { record("wait " + std::to_string(wait.count())); };
    runner.captureResult = [this](const Argv& argv) -> std::optional<std::string> {
      if (argv[0] != "ps") return std::nullopt;
      const std::string window = "812 Chrome --user-data-dir=" + platform.places.profileDir + "\n";
      return "  1 /sbin/launchd\n" + (appWindow ? window : "");
    };
    runner.onTerminate = [this](ProcessId id) {
      record("terminate " + std::to_string(id));
      appWindow = false;
    };
  }

  InstallResult install(const Options& opts) { return runInstallation(platform, site, opts, progress); }
  // The tools the installation ran, without its looks at the process list.
  std::vector<Argv> tools() const {
    std::vector<Argv> found;
    for (const Argv& call : runner.calls())
      if (call.front() != "ps") found.push_back(call);
    return found;
  }
  std::string exe() const { return source + "/Contents/MacOS/Mirvane"; }
  // Notes what the installation calls out to, with the status at that moment.
  void record(const std::string& call) {
    std::lock_guard lock(mu);
    calls.push_back(call + " " + progress.status());
  }
  Places rootedPlaces() const {
    Places places = systemPlaces(exe(), home, root / "tmp");
    places.applications = apps;
    places.lsregister = lsregister;
    return places;
  }

  TempDir root;
  std::string source = root / ("Downloads/Mirvane-" + std::string(programVersion) + ".app");
  // The home folder's name holds what XML and shells treat specially.
  const std::string home = root / "Ann & <Bob>";
  const std::string apps = root / "Applications";
  const std::string homeApps = home + "/Applications";
  const std::string lsregister = root / "Support/lsregister";
  const std::string launchAgent = home + "/Library/LaunchAgents/app.mirvane.desktop.plist";
  const std::string site = "https://example.test";

  Job progress;
  std::set<std::string> refused;  // folders the copy cannot write into
  std::mutex mu;
  std::vector<std::string> calls;  // each call out, with the status document then
  bool appWindow = false;  // the app's window runs, on the app's profile
  QuittingAgent agent{[this] { record("quit"); }};
  RecordingRunner runner;
  // The real waits, taken at once.
  ManualClock clock{1700000000};
  NoAppEvents events;
  Platform platform{runner, clock, events, rootedPlaces(), Timings{}, agent.port(), [] {}};
};

std::string status(const char* step, int pct, bool done = false, const char* error = "") {
  return std::string("{\"step\":\"") + step + "\",\"pct\":" + std::to_string(pct) +
         ",\"done\":" + (done ? "true" : "false") + ",\"error\":\"" + error + "\"}";
}

TEST_F(InstallTest, FreshInstallIntoTheSystemFolder) {
  auto installed = install({{"games", true}});
  const std::string destination = apps + "/Mirvane.app";
  ASSERT_EQ(installed, (InstallResult{destination, true}));
  EXPECT_EQ(readFile(destination + "/Contents/MacOS/Mirvane"), "new build");
  EXPECT_EQ(tools(), (std::vector<Argv>{{"ditto", source, destination},
                                               {"xattr", "-dr", "com.apple.quarantine", destination},
                                               {lsregister, "-f", destination}}));
  EXPECT_EQ(calls, (std::vector<std::string>{"quit " + status("s_prep", 6), "ditto " + status("s_copy", 20),
                                             "xattr " + status("s_cfg", 62), "lsregister " + status("s_reg", 82),
                                             "wait 300 " + status("s_reg", 82)}));
  EXPECT_EQ(progress.status(), status("s_done", 100, true));
  EXPECT_EQ(readFile(platform.places.dataDir + "/site.url"), "https://example.test\n");
  EXPECT_FALSE(exists(launchAgent));
}

// The page reads the record from another thread; here it does so at every point
// where the installation calls out: the agent, each tool, each wait.
TEST_F(InstallTest, AReaderSeesEveryStepInOrder) {
  std::vector<std::string> seen;
  auto read = [&] {
    std::string now = std::async(std::launch::async, [&] { return progress.status(); }).get();
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  };
  auto run = runner.runResult;
  runner.runResult = [&](const Argv& argv) {
    read();
    return run(argv);
  };
  auto list = runner.captureResult;
  runner.captureResult = [&](const Argv& argv) {
    read();
    return list(argv);
  };
  clock.onSleep = [&](std::chrono::milliseconds) { read(); };
  read();
  ASSERT_TRUE(install({}));
  read();
  EXPECT_EQ(seen, (std::vector<std::string>{status("", 0), status("s_prep", 6), status("s_copy", 20),
                                            status("s_cfg", 62), status("s_reg", 82), status("s_done", 100, true)}));
}

// An update while the app runs ends its windows as a removal does, after the agent,
// and tells that an agent ran; with none running there is nothing to tell.
TEST_F(InstallTest, AnUpdateEndsTheRunningAppFirst) {
  test::layBundle(source);  // a copy of Mirvane's, which a later installation replaces
  appWindow = true;
  ASSERT_EQ(install({}), (InstallResult{apps + "/Mirvane.app", true}));
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{"quit " + status("s_prep", 6), "terminate 812 " + status("s_prep", 6),
                                      "wait 100 " + status("s_prep", 6), "ditto " + status("s_copy", 20)}));
  EXPECT_EQ(install({}), (InstallResult{apps + "/Mirvane.app", false}));
}

TEST_F(InstallTest, ExistingCopyIsReplaced) {
  makeDirs(apps + "/Mirvane.app/Contents/MacOS");
  writeFile(apps + "/Mirvane.app/Contents/MacOS/Mirvane", "old build");
  writeFile(apps + "/Mirvane.app/stale.txt", "from the old copy");
  ASSERT_TRUE(install({}));
  EXPECT_EQ(readFile(apps + "/Mirvane.app/Contents/MacOS/Mirvane"), "new build");
  EXPECT_FALSE(exists(apps + "/Mirvane.app/stale.txt"));
}

TEST_F(InstallTest, HomeFolderWhenTheSystemFolderRefusesWithItsLaunchAgent) {
  refused.insert(apps);
  auto installed = install({{"autostart", true}, {"games", true}});
  const std::string destination = homeApps + "/Mirvane.app";
  ASSERT_EQ(installed, (InstallResult{destination, true}));
  EXPECT_EQ(progress.status(), status("s_done", 100, true));
  EXPECT_EQ(tools().at(1), (Argv{"ditto", source, destination}));
  EXPECT_EQ(readFile(destination + "/Contents/MacOS/Mirvane"), "new build");

  const std::string escapedHome = root.path() + "/Ann &amp; &lt;Bob&gt;";
  EXPECT_EQ(readFile(launchAgent),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\"><dict><key>Label</key><string>app.mirvane.desktop</string>"
            "<key>ProgramArguments</key><array><string>/usr/bin/open</string><string>-a</string><string>" +
                escapedHome +
                "/Applications/Mirvane.app</string><string>--args</string><string>--autostart</string></array>"
                "<key>RunAtLoad</key><true/>"
                "<key>AssociatedBundleIdentifiers</key><array><string>app.mirvane.desktop</string></array>"
                "</dict></plist>\n");
  struct stat st{};
  ASSERT_EQ(stat(launchAgent.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  Prefs saved = loadPrefs(platform.places.dataDir);
  EXPECT_TRUE(saved.games);
  EXPECT_TRUE(saved.autostart);
  EXPECT_EQ(saved.lastCheck, 0);
  EXPECT_EQ(saved.lang, "");
}

TEST_F(InstallTest, BothCopiesFailingStopsAtTheCopyAndTryAgainStartsAfresh) {
  refused = {apps, homeApps};
  EXPECT_FALSE(install({{"autostart", true}}));
  EXPECT_EQ(progress.status(), status("s_copy", 20, false, "e_copy|"));
  EXPECT_EQ(tools().size(), 2u);
  EXPECT_FALSE(exists(platform.places.dataDir + "/prefs.json"));
  EXPECT_FALSE(exists(launchAgent));

  refused.clear();
  EXPECT_TRUE(install({}));
  EXPECT_EQ(progress.status(), status("s_done", 100, true));
}

// A choice the machine cannot keep is no installation that went through: the step
// fails with the reason, and Try again once the obstacle is gone finishes the job.
// Each obstacle is a file where a folder must be, which holds for root too.
TEST_F(InstallTest, AChoiceThatCannotBeKeptFailsItsStep) {
  struct Case {
    const char* name;
    std::string blocked;  // a file here stops the writing
    std::string written;  // the file that cannot be written
    Options opts;
    const char* step;
    const char* error;
  };
  // A copy the failed run left is Mirvane's, for Try again to replace.
  test::layBundle(source);
  const std::string dataDir = platform.places.dataDir;
  const std::string agents = parentPath(launchAgent);
  const Case cases[] = {
      {"the site", dataDir, dataDir + "/site.url", {}, "s_cfg", "e_save|"},
      {"the choices", dataDir + "/prefs.json", dataDir + "/prefs.json", {}, "s_cfg", "e_save|"},
      {"start at login", agents, launchAgent, {{"autostart", true}}, "s_reg", "e_reg|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeTree(dataDir);
    removeTree(agents);
    // A folder in the way of a file, or a file in the way of a folder.
    if (c.blocked == c.written) makeDirs(c.blocked + "/in the way");
    else writeFile(c.blocked, "in the way");
    EXPECT_FALSE(install(c.opts));
    const boost::json::value failed = boost::json::parse(progress.status());
    EXPECT_EQ(failed.at("step").as_string(), c.step);
    EXPECT_EQ(failed.at("error").as_string(), c.error + c.written + ": could not be written");

    removeTree(c.blocked);
    EXPECT_TRUE(install(c.opts));
    EXPECT_EQ(progress.status(), status("s_done", 100, true));
  }
}

TEST_F(InstallTest, OutsideAnyBundleTouchesNothing) {
  platform.places.executable = root / "Downloads/mirvane";
  EXPECT_FALSE(install({}));
  EXPECT_EQ(progress.status(), status("", 0, false, "e_bundle|"));
  EXPECT_TRUE(tools().empty());
  EXPECT_EQ(agent.quits, 0);
}

TEST_F(InstallTest, PreferencesMergeAndAutostartOffRemovesTheLaunchAgent) {
  savePrefs(platform.places.dataDir, {.games = true, .autostart = true, .lastCheck = 1700000000, .lang = "de"});
  makeDirs(parentPath(launchAgent));
  writeFile(launchAgent, "from an earlier install");
  ASSERT_TRUE(install({{"games", false}}));
  Prefs saved = loadPrefs(platform.places.dataDir);
  EXPECT_FALSE(saved.games);
  EXPECT_FALSE(saved.autostart);
  EXPECT_EQ(saved.lastCheck, 1700000000);
  EXPECT_EQ(saved.lang, "de");
  EXPECT_FALSE(exists(launchAgent));
}

TEST_F(InstallTest, NeverCopiesOntoTheRunningBundle) {
  // The system folder leads, through a link, to the folder the program runs from.
  ASSERT_EQ(symlink(parentPath(source).c_str(), apps.c_str()), 0);
  source = root / "Downloads/Mirvane.app";
  platform.places.executable = exe();
  makeDirs(parentPath(exe()));
  writeFile(exe(), "running build");

  EXPECT_FALSE(install({}));
  EXPECT_EQ(progress.status(), status("s_copy", 20, false, "e_copy|"));
  EXPECT_EQ(readFile(exe()), "running build");
  EXPECT_TRUE(tools().empty());
}

}  // namespace
}  // namespace mirvane
