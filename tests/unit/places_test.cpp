// The places of a Mac copy, from its home and temporary folders.
#include "system/posix/mac_places.h"

#include <gtest/gtest.h>

namespace mirvane {
namespace {

TEST(Places, FollowHomeAndTmpdir) {
  struct Case {
    const char* home;
    const char* tmpdir;
    const char* data;
    const char* homeApplications;
    const char* wizardProfile;
  } cases[] = {
      {"/Users/ayla", "/var/folders/x/T/", "/Users/ayla/Library/Application Support/Mirvane",
       "/Users/ayla/Applications", "/var/folders/x/T/mirvane-setup-ui"},
      {"/Users/ayla//", "/private/tmp", "/Users/ayla/Library/Application Support/Mirvane",
       "/Users/ayla/Applications", "/private/tmp/mirvane-setup-ui"},
      {"/", "", "/Library/Application Support/Mirvane", "/Applications", "/tmp/mirvane-setup-ui"},
      // Without a home the data directory is taken against the working folder, but
      // there is no home Applications folder at all.
      {"", "", "Library/Application Support/Mirvane", "", "/tmp/mirvane-setup-ui"},
  };
  for (const auto& c : cases) {
    Places places = systemPlaces("/x/Mirvane.app/Contents/MacOS/Mirvane", c.home, c.tmpdir);
    EXPECT_EQ(places.executable, "/x/Mirvane.app/Contents/MacOS/Mirvane");
    EXPECT_EQ(places.home, c.home);
    EXPECT_EQ(places.dataDir, c.data) << c.home;
    EXPECT_EQ(places.profileDir, std::string(c.data) + "/Profile") << c.home;
    EXPECT_EQ(places.homeApplications, c.homeApplications) << c.home;
    EXPECT_EQ(places.wizardProfileDir, c.wizardProfile) << c.tmpdir;
    EXPECT_EQ(places.applications, "/Applications");
    EXPECT_EQ(places.copyName, "Mirvane.app");
    EXPECT_EQ(places.lsregister,
              "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/"
              "lsregister");
  }
}

// A HOME that is no absolute path counts as none: it would be taken against the
// working folder, and may read as an option to the programs it is handed to.
TEST(Places, ARelativeHomeIsNone) {
  for (const char* home : {"-delete", "Users/ayla", "./home", "~"}) {
    Places places = systemPlaces("/x/Mirvane.app/Contents/MacOS/Mirvane", home, "");
    EXPECT_EQ(places.home, "") << home;
    EXPECT_EQ(places.homeApplications, "") << home;
    EXPECT_EQ(places.dataDir, "Library/Application Support/Mirvane") << home;
  }
}

}  // namespace
}  // namespace mirvane
