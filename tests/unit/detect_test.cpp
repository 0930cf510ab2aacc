/*
 * Follows a running game from the process list to the stored presence: processNames gets the names
 * through a runner, detectGame turns them into a key, and detectPass stores that key with the
 * clock's time. Recorded listings stand in for ps in the table tests, while one test looks for a
 * real process on this machine. The last test checks the rule beneath it all, that Presence takes
 * a new time only together with a different key.
 */
#include "core/detect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/manual_clock.h"
#include "support/recording_runner.h"
#include "support/temp_dir.h"
#include "system/posix/posix_runner.h"
#include "system/process_names.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;

using test::ManualClock;
using test::RecordingRunner;

// The order of the listing decides, not that of the known games: Terraria before dota2 gives
// "terraria", and the other way round "dota2". A path counts by its last element, which must match
// as a whole, so valheim-server and Valheim.app give no key.
TEST(DetectGame, FirstKnownGameInTheListingWins) {
  struct Case { std::optional<std::string> listing; const char* key; } cases[] = {
      {std::nullopt, ""},  // ps failed
      {"", ""},
      {"launchd\n/usr/sbin/syslogd\n", ""},
      {"launchd\n/Applications/Terraria.app/Contents/MacOS/Terraria\ndota2\n", "terraria"},
      {"dota2\nTerraria\n", "dota2"},
      {"/Applications/Stardew Valley.app/Contents/MacOS/Stardew Valley\n", "stardew"},
      {"  \t/opt/games/Minecraft/ \r\n", "minecraft"},  // white space and a trailing slash
      {"x\n\n\ncs2", "cs2"},                            // no final line feed
      {"\u00A0Terraria\u3000\n", "terraria"},            // Unicode white space
      {"/usr/bin/valheim-server\nValheim.app\n", ""},
  };
  for (const auto& c : cases) {
    RecordingRunner runner;  // stands in for `ps`
    runner.captureResult = [&](const Argv&) { return c.listing; };
    EXPECT_EQ(detectGame(processNames(runner)), c.key) << c.listing.value_or("(failed)");
    EXPECT_EQ(runner.calls(), (std::vector<Argv>{{"ps", "-axo", "comm="}}));
  }
}

TEST(DetectGame, FindsARealProcessRunningUnderAGamesName) {
  PosixRunner runner;
  // The first known game of the whole machine's list wins: one that already runs
  // (the demo's, say) comes before ours and would hide it.
  if (std::string other = detectGame(processNames(runner)); !other.empty()) GTEST_SKIP() << other << " already runs here";
  test::TempDir folder;
  const std::string game = folder / "Stardew Valley";
  // The copy's file name is what ps shows, so a plain sleep passes for the game.
  std::filesystem::copy_file("/bin/sleep", game);
  auto process = runner.start({game, "30"});
  ASSERT_TRUE(process);
  std::string key;
  // Looks up to 50 times, 100 ms apart, so about five seconds, because a new process may not be
  // listed under its name at once.
  for (int i = 0; i < 50 && key.empty(); ++i) {
    key = detectGame(processNames(runner));
    if (key.empty()) std::this_thread::sleep_for(100ms);
  }
  process->kill();
  EXPECT_EQ(key, "stardew");
}

TEST(DetectPass, KeyAndTimeChangeTogetherOnlyWhenTheGameChanges) {
  struct Case {
    const char* name;
    const char* current;
    bool detectOn;
    std::optional<std::string> listing;
    const char* key;
    bool sinceMoves;  // to the clock's time
    bool scans;
  } cases[] = {
      {"same game", "terraria", true, "terraria\n", "terraria", false, true},
      {"switch", "terraria", true, "dota2\n", "dota2", true, true},
      {"game ends", "terraria", true, "launchd\n", "", true, true},
      {"ps fails", "terraria", true, std::nullopt, "", true, true},
      {"first game", "", true, "dota2\n", "dota2", true, true},
      {"still none", "", true, "launchd\n", "", false, true},
      {"detection off", "terraria", false, "dota2\n", "", true, false},
      {"off from the start", "", false, "dota2\n", "", false, false},
  };
  for (const auto& c : cases) {
    Presence presence;
    // Starts from a game stored at time 5. For an empty current game this stores nothing, and the
    // time stays 0.
    presence.update(c.current, 5);
    presence.setDetectOn(c.detectOn);
    RecordingRunner runner;  // stands in for `ps`
    runner.captureResult = [&](const Argv&) { return c.listing; };
    ManualClock clock(1700000000);
    // With detection off the runner must see no call, so the names may be fetched only once
    // detectPass asks for them.
    detectPass(presence, processNames(runner), clock);
    PresenceSnapshot after = presence.snapshot();
    EXPECT_EQ(after.curGame, c.key) << c.name;
    // A changed key takes the clock's time. Otherwise the old one stays: 5 for "same game", 0 for
    // "still none".
    const std::int64_t since = c.sinceMoves ? 1700000000 : std::string(c.current).empty() ? 0 : 5;
    EXPECT_EQ(after.gameSince, since) << c.name;
    EXPECT_EQ(runner.calls().size(), c.scans ? 1u : 0u) << c.name;
  }
}

TEST(Presence, UpdateStoresOnlyADifferentKey) {
  Presence presence;
  EXPECT_EQ(presence.snapshot().gameSince, 0);
  // A new Presence already holds the empty key, so this is no change and the 10 is dropped.
  EXPECT_FALSE(presence.update("", 10));
  EXPECT_TRUE(presence.update("cs2", 20));
  EXPECT_FALSE(presence.update("cs2", 30));
  EXPECT_TRUE(presence.update("CS2", 40));  // exact text comparison
  EXPECT_TRUE(presence.update("", 50));
  PresenceSnapshot snapshot = presence.snapshot();
  EXPECT_EQ(snapshot.curGame, "");
  // The end of a game is a change as well, so the time now says since when none has run.
  EXPECT_EQ(snapshot.gameSince, 50);
  EXPECT_TRUE(snapshot.detectOn);
}

}  // namespace
}  // namespace mirvane
