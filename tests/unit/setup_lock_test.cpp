// One setup at a time: the lock's holder keeps every other take out until it lets go,
// and a folder that cannot hold the lock stops no setup.
#include "system/setup_lock.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace mirvane {
namespace {

Places placesWithTemporaryFolder(const std::string& folder) {
  Places places;
  places.wizardProfileDir = folder + "/mirvane-setup-ui";
  return places;
}

TEST(SetupLock, OneHolderAtATimeUntilItLetsGo) {
  test::TempDir tmp;
  const Places places = placesWithTemporaryFolder(tmp.path());
  std::unique_ptr<SetupLock> first = takeSetupLock(places);
  ASSERT_TRUE(first);
  // A second take is refused even in the holder's own process, as two wizards in one
  // test are.
  EXPECT_FALSE(takeSetupLock(places));
  EXPECT_FALSE(takeSetupLock(places));
  // Another user's temporary folder is another lock.
  test::TempDir otherUser;
  EXPECT_TRUE(takeSetupLock(placesWithTemporaryFolder(otherUser.path())));

  first.reset();
  EXPECT_TRUE(takeSetupLock(places));
}

TEST(SetupLock, AFolderThatCannotHoldItStopsNoSetup) {
  test::TempDir tmp;
  const Places places = placesWithTemporaryFolder(tmp / "missing");
  const std::unique_ptr<SetupLock> first = takeSetupLock(places);
  EXPECT_TRUE(first);
  EXPECT_TRUE(takeSetupLock(places));
}

}  // namespace
}  // namespace mirvane
