// Apple Events through the real launch flow and the real agent: a mailbox takes the
// events a Mac would send, and the recording runner shows which windows open.
#include <gtest/gtest.h>

#include <thread>

#include "core/app_event_mailbox.h"
#include "core/files.h"
#include "support/loopback.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "system/launch.h"
#include "system/system_clock.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using testing::RecordingRunner;

constexpr std::string_view kSite = "https://site.test";

// A port no one listens on, for an agent of the test's own.
unsigned short freePort() {
  const int fd = http::listenLoopback(0);
  const unsigned short port = http::boundPort(fd);
  ::close(fd);
  return port;
}

// One installed program with a browser, run in-process. The agent's tasks go on
// using it after the launch flow has returned, as they do until the process ends in
// the shipped binary: see installed().
struct Installed {
  testing::TempDir root;
  RecordingRunner runner;
  SystemClock clock;
  AppEventMailbox events;
  Platform platform{runner, clock, events, testing::placesIn(root.path(), ""), testing::quickTimings(),
                    freePort(), [] {}};

  Installed() {
    makeDirs(root / "Applications/Chromium.app");
    makeDirs(platform.places.dataDir);
    writeFile(platform.places.dataDir + "/site.url", std::string(kSite) + "\n");
    // The detector never runs, and the watch loop never sees the window: the launch
    // flow returns after the seventh miss and leaves the agent behind.
    platform.timings.detectFirst = 24h;
    platform.timings.watchFirst = platform.timings.watchPeriod = 1ms;
    platform.timings.launchEventWait = 50ms;
  }

  // The addresses of the app windows opened so far, once there are count of them.
  std::vector<std::string> windows(size_t count) {
    std::vector<std::string> found;
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(1ms)) {
      found.clear();
      for (const Argv& call : runner.calls())
        for (const std::string& arg : call)
          if (arg.starts_with("--app=")) found.push_back(arg.substr(6));
      if (found.size() >= count) break;
    }
    return found;
  }
};

// A new installation that is never destroyed, and stays reachable for the leak
// checker; only its folder goes when the test is done.
Installed& installed() {
  static auto* all = new std::vector<Installed*>;
  return *all->emplace_back(new Installed);
}

const std::string kStandard = std::string(kSite) + "/app/?desktop=mac";

std::string invite(std::string_view code) { return std::string(kSite) + "/i/" + std::string(code); }

TEST(LaunchEvents, TheLaunchsOwnEventChoosesItsWindow) {
  struct Case {
    std::optional<AppEvent> event;
    Args args;
    std::string window;
  } cases[] = {
      {AppEvent{AppEvent::Kind::getURL, "mirvane://invite/abc"}, {}, invite("abc")},
      {AppEvent{AppEvent::Kind::getURL, "mirvane://i/abc?x=1"}, {}, invite("abc")},
      // The event comes after the command line, as a later argument would.
      {AppEvent{AppEvent::Kind::getURL, "mirvane://invite/new"}, {"mirvane://invite/old"}, invite("new")},
      {AppEvent{AppEvent::Kind::getURL, "mirvane://friend/abc"}, {"mirvane://invite/old"}, invite("old")},
      {AppEvent{AppEvent::Kind::getURL, "https://elsewhere.test/i/abc"}, {}, kStandard},
      {AppEvent{AppEvent::Kind::openApplication, ""}, {}, kStandard},
      {std::nullopt, {}, kStandard},  // started from a shell: no event within the wait
      {std::nullopt, {"mirvane://invite/arg"}, invite("arg")},
  };
  for (const Case& c : cases) {
    Installed& program = installed();
    if (c.event) program.events.post(*c.event);
    launch(program.platform, c.args);
    EXPECT_EQ(program.windows(1), std::vector{c.window}) << (c.event ? c.event->url : "no event");
    removeTree(program.root.path());
  }
}

TEST(LaunchEvents, TheRunningAgentOpensWhatLaterEventsAskFor) {
  Installed& program = installed();
  launch(program.platform, {});
  AppEventMailbox& events = program.events;
  // Nothing for these: the window of the reopen that follows shows that they were
  // all handled, in order.
  events.post({AppEvent::Kind::openApplication, ""});
  events.post({AppEvent::Kind::getURL, "mirvane://friend/abc"});
  events.post({AppEvent::Kind::getURL, "https://elsewhere.test/i/abc"});
  events.post({AppEvent::Kind::getURL, "MIRVANE://invite/abc"});
  events.post({AppEvent::Kind::reopenApplication, ""});
  EXPECT_EQ(program.windows(2), (std::vector{kStandard, kStandard}));
  events.post({AppEvent::Kind::getURL, "mirvane://invite/xyz"});
  EXPECT_EQ(program.windows(3), (std::vector{kStandard, kStandard, invite("xyz")}));
  removeTree(program.root.path());
}

}  // namespace
}  // namespace mirvane
