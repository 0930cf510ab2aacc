#include <gtest/gtest.h>

#include <atomic>

#include "core/paths.h"
#include "support/recording_runner.h"
#include "system/agent_mode.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;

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
    testing::RecordingRunner runner;
    std::atomic<size_t> check = 0;
    runner.captureResult = [&](const Argv&) -> std::optional<std::string> {
      size_t i = check++;
      if (i < c.seen.size() && c.seen[i]) return "browser --user-data-dir=" + profileDir() + "\n";
      return "other\n";
    };
    Platform platform{runner, {}, {}};
    platform.timings.watchFirst = 1ms;
    platform.timings.watchPeriod = 1ms;
    watchWindow(platform, true);
    EXPECT_EQ(runner.calls().size(), c.checks);
  }
}

}  // namespace
}  // namespace mirvane
