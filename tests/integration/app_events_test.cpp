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
using test::RecordingRunner;

constexpr std::string_view kSite = "https://site.test";

// A port no one listens on, for an agent of the test's own.
unsigned short freePort() {
  return http::boundPort(http::listenLoopback(0).get());  // closed again at once
}

// The app window a call opens, or "".
std::string windowOf(const Argv& call) {
  for (const std::string& arg : call)
    if (arg.starts_with("--app=")) return arg.substr(6);
  return "";
}

// One installed program with a browser, run in-process. The agent's tasks that the
// launch flow leaves behind run on, as in the shipped binary, until the test is done.
struct Installed {
  test::TempDir root;
  RecordingRunner runner;
  SystemClock clock;
  AppEventMailbox events;
  Platform platform{runner, clock, events, test::placesIn(root.path(), ""), test::quickTimings(),
                    freePort(), [] {}};
  std::unique_ptr<AgentTasks> agent;  // last, so that it stops before what it uses goes

  Installed() {
    makeDirs(root / "Applications/Chromium.app");
    writeFile(platform.places.dataDir + "/site.url", std::string(kSite) + "\n");
    // The watch loop never sees the window: the launch flow returns after the seventh
    // miss and leaves the agent behind. The detector's short wait lets it stop soon.
    platform.timings.detectFirst = platform.timings.detectPeriod = 10ms;
    platform.timings.watchFirst = platform.timings.watchPeriod = 1ms;
    platform.timings.launchEventWait = 50ms;
  }

  void launch(const Argv& args) { agent = mirvane::launch(platform, args); }

  // The addresses of the app windows opened so far, once there are count of them.
  std::vector<std::string> windows(size_t count) {
    std::vector<std::string> found;
    for (const Argv& call : runner.waitForCalls(count, [](const Argv& call) { return !windowOf(call).empty(); }))
      if (std::string window = windowOf(call); !window.empty()) found.push_back(window);
    return found;
  }
};

const std::string kStandard = std::string(kSite) + "/app/?desktop=mac";

std::string invite(std::string_view code) { return std::string(kSite) + "/i/" + std::string(code); }

TEST(LaunchEvents, TheLaunchsOwnEventChoosesItsWindow) {
  struct Case {
    std::optional<AppEvent> event;
    Argv args;
    std::string window;
  } cases[] = {
      {AppEvent{AppEvent::Kind::getURL, "mirvane://invite/abc"}, {}, invite("abc")},
      {AppEvent{AppEvent::Kind::getURL, "mirvane://i/abc?x=1"}, {}, invite("abc")},
      // The event comes after the command line, as a later argument would.
      {AppEvent{AppEvent::Kind::getURL, "mirvane://invite/new"}, {"mirvane://invite/old"}, invite("new")},
      {AppEvent{AppEvent::Kind::getURL, "mirvane://friend/abc"}, {"mirvane://invite/old"}, invite("old")},
      {AppEvent{AppEvent::Kind::getURL, "https://elsewhere.test/i/abc"}, {}, kStandard},
      {std::nullopt, {}, kStandard},  // started from a shell: no event within the wait
      {std::nullopt, {"mirvane://invite/arg"}, invite("arg")},
  };
  for (const Case& c : cases) {
    Installed program;
    if (c.event) program.events.post(*c.event);
    program.launch(c.args);
    EXPECT_EQ(program.windows(1), std::vector{c.window}) << (c.event ? c.event->url : "no event");
  }
}

// A plain launch from Finder, the Dock or Spotlight brings no event: the system's
// end-of-launch mark comes with none before it. The mark ends the wait at once,
// however long the cap; the standard window opens.
TEST(LaunchEvents, APlainLaunchIsTheMarkWithNoEvent) {
  Installed program;
  program.platform.timings.launchEventWait = 1h;
  program.events.endLaunch();
  std::thread launching([&] { program.launch({}); });
  EXPECT_EQ(program.windows(1), std::vector{kStandard});
  // Had the mark not ended the wait, this event would, so that the test ends.
  program.events.post({AppEvent::Kind::getURL, "mirvane://friend/abc"});
  launching.join();
}

TEST(LaunchEvents, TheRunningAgentOpensWhatLaterEventsAskFor) {
  Installed program;
  program.launch({});
  AppEventMailbox& events = program.events;
  // Nothing for these: the window of the reopen that follows shows that they were
  // all handled, in order.
  events.post({AppEvent::Kind::getURL, "mirvane://friend/abc"});
  events.post({AppEvent::Kind::getURL, "https://elsewhere.test/i/abc"});
  events.post({AppEvent::Kind::getURL, "MIRVANE://invite/abc"});
  events.post({AppEvent::Kind::reopenApplication, ""});
  EXPECT_EQ(program.windows(2), (std::vector{kStandard, kStandard}));
  events.post({AppEvent::Kind::getURL, "mirvane://invite/xyz"});
  EXPECT_EQ(program.windows(3), (std::vector{kStandard, kStandard, invite("xyz")}));
}

}  // namespace
}  // namespace mirvane
