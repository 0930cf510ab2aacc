// The parts of agent mode that run on their own: the watch loop and the two queue
// consumers.
#include "system/agent_mode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/files.h"
#include "support/manual_clock.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace mirvane {
namespace {

using test::ManualClock;
using test::RecordingRunner;
using test::TempDir;

// The watch loop ends at the seventh consecutive miss; one sighting resets the count.
TEST(WatchWindow, EndsAtTheSeventhConsecutiveMiss) {
  struct Case {
    std::vector<bool> seen;  // what each check finds, then misses only
    size_t checks;
  } cases[] = {
      {{}, 7},
      {{true, true, true}, 10},
      {{false, false, false, false, false, false, true}, 14},
  };
  for (const auto& c : cases) {
    RecordingRunner runner;
    ManualClock clock(0);
    NoAppEvents events;
    Platform platform{runner, clock, events, test::placesIn("/root", ""), Timings{}, 0, [] {}};
    std::atomic<size_t> check = 0;
    runner.captureResult = [&](const Argv&) -> std::optional<std::string> {
      size_t i = check++;
      if (i < c.seen.size() && c.seen[i]) return "812 browser --user-data-dir=" + platform.places.profileDir + "\n";
      return "  1 other\n";
    };
    watchWindow(platform);
    EXPECT_EQ(runner.calls().size(), c.checks);
    // The first check after 8 s, then one every 10 s.
    EXPECT_EQ(clock.unixNow(), 8 + 10 * static_cast<std::int64_t>(c.checks - 1));
  }
}

class Consumers : public testing::Test {
 protected:
  TempDir root;
  RecordingRunner runner;
  ManualClock clock{0};
  NoAppEvents events;
  test::Exits exits;
  Platform platform{runner, clock, events, test::placesIn(root.path(), ""), Timings{}, 0,
                    [this] { exits.record(); }};
};

TEST_F(Consumers, OpenConsumerOpensTheStandardStartForEveryItem) {
  makeDirs(root / "Applications/Chromium.app");
  AgentState state;
  std::thread consumer([&] { openConsumer(platform, state, *Site::parse("https://site.test")); });
  state.openReq.push({});
  state.openReq.push({});
  runner.waitForCalls(2);
  state.openReq.close();
  consumer.join();
  const Argv window = {"open", "-na", root / "Applications/Chromium.app", "--args",
                       "--app=https://site.test/app/?desktop=mac", "--user-data-dir=" + platform.places.profileDir,
                       "--no-first-run", "--no-default-browser-check", "--class=Mirvane",
                       "--disable-features=Translate"};
  EXPECT_EQ(runner.calls(), (std::vector<Argv>{window, window}));
}

TEST_F(Consumers, QuitConsumerEndsTheProcessOnTheFirstItem) {
  AgentState state;
  std::thread consumer([&] { quitConsumer(platform, state); });
  EXPECT_EQ(exits.now(), 0);
  state.quitReq.push({});
  EXPECT_EQ(exits.waitFor(1), 1);
  consumer.join();  // in the shipped binary the process has ended by now
}

TEST_F(Consumers, ClosedQueuesEndTheConsumersWithoutAnEnd) {
  AgentState state;
  std::thread opener([&] { openConsumer(platform, state, *Site::parse("https://site.test")); });
  std::thread quitter([&] { quitConsumer(platform, state); });
  state.openReq.close();
  state.quitReq.close();
  opener.join();
  quitter.join();
  EXPECT_TRUE(runner.calls().empty());
  EXPECT_EQ(exits.now(), 0);
  EXPECT_FALSE(state.quitReq.push({}));  // a late quit finds the queue closed
}

}  // namespace
}  // namespace mirvane
