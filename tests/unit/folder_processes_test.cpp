// The process list with ids, which processes hold a folder, and their end within a
// bounded wait.
#include "core/folder_processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "support/manual_clock.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "system/posix/posix_runner.h"
#include "system/system_clock.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::RecordingRunner;

// A line counts when it starts, after white space, with a positive number that ends at white space
// or at the line's end; the rest is the command. So "99999 " stays with an empty command, while
// -1, 0, 12x3 and the line without a number are dropped. The carriage return after 812's command
// goes too.
TEST(ProcessList, IdsAndCommandLinesOfPs) {
  const ProcessList parsed = parseProcessList(
      "    1 /sbin/launchd\n"
      "  812 /Applications/Google Chrome.app/Contents/MacOS/Google Chrome --user-data-dir=/a b/Profile\r\n"
      "\n"
      "99999 \n"
      "   no id here\n"
      "   -1 /bin/negative\n"
      "    0 kernel_task\n"
      "12x3 /bin/glued\n"
      "\t77\t/bin/tabbed --x\n"
      "5 /bin/last-line-without-feed");
  const std::vector<std::pair<ProcessId, std::string>> expected = {
      {1, "/sbin/launchd"},
      {812, "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome --user-data-dir=/a b/Profile"},
      {99999, ""},
      {77, "/bin/tabbed --x"},
      {5, "/bin/last-line-without-feed"},
  };
  std::vector<std::pair<ProcessId, std::string>> got;
  for (const ListedProcess& process : parsed) got.emplace_back(process.id, process.command);
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(parseProcessList("").empty());
}

TEST(ProcessList, ComesFromPsWithIdsAndCommandLines) {
  RecordingRunner runner;
  // The recording runner defines no listProcesses of its own, so the inherited one runs through
  // capture(), which by default answers with nothing.
  EXPECT_FALSE(runner.listProcesses());  // ps failed
  runner.captureResult = [](const Argv&) { return std::optional<std::string>("  42 /bin/x\n"); };
  const std::optional<ProcessList> listed = runner.listProcesses();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().id, 42);
  // The equals signs give ps empty headings, so no title line comes before the first process.
  EXPECT_EQ(runner.calls().back(), (Argv{"ps", "-axo", "pid=,command="}));
}

// The folder must begin where a path begins, not inside a longer one such as /Volumes/copy/Users,
// and must be followed by a slash, white space or the end. That keeps Profile2 and Profile.old out
// and Profile/Default in. In the case with "-z" the first place fails on what follows it, and the
// search has to go on to the second.
TEST(HoldsFolder, OnlyTheFolderAsWholePathElements) {
  const std::string folder = "/Users/a b/Library/Application Support/Mirvane/Profile";
  struct Case {
    std::string command;
    bool held;
  } cases[] = {
      {"/Applications/Google Chrome.app/Contents/MacOS/Google Chrome --user-data-dir=" + folder + " --app=x", true},
      {"Chrome --user-data-dir=" + folder, true},
      {"Chrome Helper --type=renderer --user-data-dir=" + folder + "/Default", true},
      {folder + "/Default/Cache x", true},
      {"tail " + folder, true},
      {"Chrome --user-data-dir=" + folder + "2", false},
      {"Chrome --user-data-dir=" + folder + ".old/x", false},
      {"Chrome --user-data-dir=/Volumes/copy" + folder, false},
      {"Chrome --user-data-dir=x" + folder, false},
      {"Chrome --user-data-dir=/Users/a b/Library/Application Support/Mirvane/profile", false},
      {"Chrome --user-data-dir=/Users/a b/Library/Application Support/Mirvane", false},
      {"Chrome --user-data-dir=/x/Profile --y=" + folder + "-z " + folder, true},  // the second place counts
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(holdsFolder(c.command, folder), c.held) << c.command;
  // An empty folder name is contained in every text; if it counted, every listed process would be
  // a holder and be asked to end.
  EXPECT_FALSE(holdsFolder("anything at all", ""));
  EXPECT_FALSE(holdsFolder("", ""));
}

TEST(HoldsFolder, PicksTheIdsOfTheHolders) {
  const ProcessList processes = {
      {10, "/sbin/launchd"},
      {11, "Chrome --user-data-dir=/t/mirvane-setup-ui --app=http://127.0.0.1:5/"},
      {12, "Chrome --user-data-dir=/h/Mirvane/Profile"},
      {13, "Chrome Helper --user-data-dir=/t/mirvane-setup-ui/Default"},
      {14, "Chrome --user-data-dir=/t/mirvane-setup-ui-old"},
  };
  // The ids come in the order of the list. 14 is left out because its folder goes on with "-old".
  EXPECT_EQ(processesHolding(processes, "/t/mirvane-setup-ui"), (std::vector<ProcessId>{11, 13}));
  EXPECT_EQ(processesHolding(processes, "/h/Mirvane/Profile"), (std::vector<ProcessId>{12}));
  EXPECT_EQ(processesHolding(processes, "/h/Mirvane"), (std::vector<ProcessId>{12}));  // a folder around it
  EXPECT_TRUE(processesHolding(processes, "/h/Mirv").empty());
}

// The --type= has to begin an argument. In "?a--type=renderer" and "C:/a--type=x" it is part of an
// address or a path, and the process is taken for a browser.
TEST(IsBrowserHelper, ATypeArgumentMarksAHelper) {
  struct Case {
    const char* command;
    bool helper;
  } cases[] = {
      {"chrome.exe --type=renderer --user-data-dir=C:/a/Profile", true},
      {"Chrome Helper (GPU) --type=gpu-process --user-data-dir=/a/Profile", true},
      {"chrome.exe --user-data-dir=C:/a/Profile --type=utility", true},
      {"chrome.exe --user-data-dir=C:/a/Profile --app=http://x/", false},
      {"chrome.exe --user-data-dir=C:/a/Profile --app=http://x/?a--type=renderer", false},
      {"chrome.exe --user-data-dir=C:/a--type=x/Profile", false},
      {"--type=renderer", true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isBrowserHelper(c.command), c.helper) << c.command;
}

// Browsers that hold the folder, as a process list shows them while they run. Each
// ends after the termination once `after` looks at the list have passed; one that
// never ends ignores it.
class Browsers {
 public:
  static constexpr int kNever = -1;
  struct Browser {
    ProcessId id;
    // With 0 the browser is still in the look that led to its termination and gone from the next.
    int after;  // looks at the list between the termination and the end
    int appearsAt = 0;  // the look at which it first shows
    // With 0 the entry is a browser itself.
    ProcessId helperOf = 0;  // a helper process, which ends with the browser it serves
  };

  // The callbacks keep this object's address, so it has to stay in place while its runner is used.
  explicit Browsers(std::vector<Browser> browsers) : browsers_(std::move(browsers)) {
    runner.captureResult = [this](const Argv&) { return listing(); };
    runner.onTerminate = [this](ProcessId id) {
      std::lock_guard lock(mu_);
      // Time is counted in looks at the list, not by a clock, which makes the number of waits
      // exact. A second termination would overwrite the look and put off the end.
      terminatedAt_[id] = looks_;
    };
    runner.onKill = [this](ProcessId id) {
      std::lock_guard lock(mu_);
      if (!unkillable.contains(id)) killed_.insert(id);
      // The answer is the same for an id in unkillable, so only another look at the list shows
      // that this one is still there.
      return killable;
    };
  }

  RecordingRunner runner;
  bool psFails = false;
  bool killable = false;            // the runner ends processes by force, as on Windows
  std::set<ProcessId> unkillable;   // those it cannot end

 private:
  std::optional<std::string> listing() {
    std::lock_guard lock(mu_);
    // Failed looks count too. The first look is number 1, so an appearsAt of 0 means listed from
    // the start.
    const int look = ++looks_;
    if (psFails) return std::nullopt;
    // Two bystanders are in every readable list. The second is a browser with another Profile
    // folder, so ending browsers by name alone would show up in the recorded ids.
    std::string out = "  1 /sbin/launchd\n  2 Chrome --user-data-dir=/elsewhere/Profile\n";
    for (const Browser& browser : browsers_) {
      if (look < browser.appearsAt) continue;
      // A forced end counts for the process itself, a polite one for the browser that a helper
      // serves.
      if (killed_.contains(browser.id) || ended(browser.helperOf ? browser.helperOf : browser.id, look)) continue;
      out += std::to_string(browser.id) + (browser.helperOf ? " Chrome Helper --type=renderer" : " Chrome") +
             " --user-data-dir=/h/Profile --app=x\n";
    }
    return out;
  }

  bool ended(ProcessId id, int look) const {
    const auto browser = std::find_if(browsers_.begin(), browsers_.end(), [&](const Browser& b) { return b.id == id; });
    const auto terminated = terminatedAt_.find(id);
    // A helper whose browser is not among the entries has nothing to end it and stays in the list.
    if (browser == browsers_.end()) return false;
    // Terminated at look 1 with an after of 3, a browser is still listed at look 4 and gone at
    // look 5, since 5 > 1 + 3.
    return terminated != terminatedAt_.end() && browser->after != kNever && look > terminated->second + browser->after;
  }

  std::vector<Browser> browsers_;
  std::mutex mu_;
  int looks_ = 0;
  std::map<ProcessId, int> terminatedAt_;
  std::set<ProcessId> killed_;
};

// The waits follow from looks 100 ms apart. For 812 and 813 with 3 and 7, both are terminated at
// look 1, and 813 is gone at look 9, after eight waits or 800 ms. 900 first shows at look 3, is
// asked then and is gone at look 4, so 812 sets the 400 ms. A list that cannot be read never
// counts as empty: nobody is asked and the whole bound passes. With a bound of 0 the holders are
// still asked, but no later look can find them gone.
TEST(EndProcessesHolding, AsksEachHolderOnceAndWaitsWithinTheBound) {
  struct Case {
    const char* name;
    std::vector<Browsers::Browser> browsers;
    std::chrono::milliseconds bound;
    bool psFails;
    bool allGone;
    std::vector<ProcessId> terminated;
    std::chrono::milliseconds waited;
  } cases[] = {
      {"none holds it", {}, 5000ms, false, true, {}, 0ms},
      {"one that ends at once", {{812, 0}}, 5000ms, false, true, {812}, 100ms},
      {"two that take their time", {{812, 3}, {813, 7}}, 5000ms, false, true, {812, 813}, 800ms},
      {"one that appears meanwhile", {{812, 3}, {900, 0, 3}}, 5000ms, false, true, {812, 900}, 400ms},
      {"one that ignores it", {{812, 0}, {813, Browsers::kNever}}, 5000ms, false, false, {812, 813}, 5000ms},
      {"a helper goes with its browser, unasked", {{812, 2}, {813, 0, 0, 812}}, 5000ms, false, true, {812}, 300ms},
      {"a helper alone is never asked", {{813, 0, 0, 812}}, 300ms, false, false, {}, 300ms},
      {"the list cannot be read", {{812, 0}}, 5000ms, true, false, {}, 5000ms},
      {"no wait at all", {{812, 0}, {813, 0}}, 0ms, false, false, {812, 813}, 0ms},
      {"no wait, nothing there", {}, 0ms, false, true, {}, 0ms},
  };
  for (const Case& c : cases) {
    Browsers browsers(c.browsers);
    browsers.psFails = c.psFails;
    ManualClock clock(1000);
    NoAppEvents events;
    Timings timings;
    Platform platform{browsers.runner, clock, events, test::placesIn("/nowhere", ""), timings, 0, [] {}};
    std::chrono::milliseconds slept{0};
    // Adds up the waits asked of the clock, to compare them with the bound.
    clock.onSleep = [&](std::chrono::milliseconds duration) { slept += duration; };
    EXPECT_EQ(endProcessesHolding(platform, "/h/Profile", c.bound), c.allGone) << c.name;
    EXPECT_EQ(browsers.runner.terminated(), c.terminated) << c.name;
    EXPECT_EQ(slept, c.waited) << c.name;
  }
}

// After the polite end, what still holds the folder is ended by force where the runner
// does that (Windows), helpers included; the list is looked at once more.
TEST(KillProcessesHolding, EndsByForceWhereTheRunnerDoesAndLooksAgain) {
  struct Case {
    const char* name;
    bool killable;
    std::set<ProcessId> unkillable;
    bool psFails;
    bool allGone;
    std::vector<ProcessId> killed;
  } cases[] = {
      {"a runner that ends nothing by force, as on a Mac", false, {}, false, false, {812, 813}},
      {"every holder ended", true, {}, false, true, {812, 813}},
      {"one that cannot be ended", true, {813}, false, false, {812, 813}},
      {"the list cannot be read", true, {}, true, false, {}},
  };
  for (const Case& c : cases) {
    // Neither would go after a polite request. 813 is a helper, which endProcessesHolding leaves
    // alone, yet here it has to be ended as well.
    Browsers browsers({{812, Browsers::kNever}, {813, Browsers::kNever, 0, 812}});
    browsers.killable = c.killable;
    browsers.unkillable = c.unkillable;
    browsers.psFails = c.psFails;
    ManualClock clock(1000);
    NoAppEvents events;
    Platform platform{browsers.runner, clock, events, test::placesIn("/nowhere", ""), Timings{}, 0, [] {}};
    EXPECT_EQ(killProcessesHolding(platform, "/h/Profile"), c.allGone) << c.name;
    EXPECT_EQ(browsers.runner.killed(), c.killed) << c.name;
  }
}

// The real `ps` and the polite signal: the browser stand-in that holds a folder ends,
// and one whose folder only begins like it stays.
TEST(EndProcessesHolding, EndsARealProcessThatHoldsTheFolder) {
  test::TempDir folder;
  const std::string profile = folder / "Profile";
  PosixRunner runner;
  SystemClock clock;
  NoAppEvents events;
  Platform platform{runner, clock, events, test::placesIn(folder.path(), ""), test::quickTimings(), 0, [] {}};
  const std::string browser = std::string(MIRVANE_STANDINS) + "/browser-app";
  auto holder = runner.start({browser, "--user-data-dir=" + profile});
  auto other = runner.start({browser, "--user-data-dir=" + profile + "2"});
  ASSERT_TRUE(holder && other);
  auto shown = [&](const std::string& dir) {
    const std::optional<ProcessList> listed = runner.listProcesses();
    // A list that cannot be read counts as 0, just like a folder that nobody holds.
    return listed ? processesHolding(*listed, dir).size() : 0u;
  };
  // Waits up to about a second, 50 times 20 ms, until both processes are listed; ending them
  // sooner could miss the holder. The sum is 2 because Profile2 does not count for Profile.
  for (int tries = 0; tries < 50 && shown(profile) + shown(profile + "2") < 2; ++tries) clock.sleep(20ms);
  ASSERT_EQ(shown(profile), 1u);

  EXPECT_TRUE(endProcessesHolding(platform, profile, 5s));
  EXPECT_EQ(shown(profile), 0u);
  // This also shows that ps still answers, since an unreadable list would give 0 here.
  EXPECT_EQ(shown(profile + "2"), 1u);
  // Nothing has asked this one to end, so the test does it and leaves no process behind.
  other->kill();
}

}  // namespace
}  // namespace mirvane
