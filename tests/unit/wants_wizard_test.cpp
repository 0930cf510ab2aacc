// When a run is a setup run.
#include <gtest/gtest.h>

#include "system/posix/mac_places.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

// The Applications folders match by whole path component and by case: /Applicationsx and
// /applications are outside, while a bundle deeper down, in /Applications/Tools, is inside. The
// switch must match exactly too, so --no-install=1 does not suppress the wizard.
TEST(WantsWizard, OnlyBundlesOutsideBothApplicationsFolders) {
  const std::string exe = "/Contents/MacOS/Mirvane";
  struct Case {
    std::string exePath;
    std::vector<std::string> args;
    bool wanted;
  } cases[] = {
      {"/Users/ann/Downloads/Mirvane.app" + exe, {}, true},
      {"/Users/ann/Downloads/Mirvane.app" + exe, {"--no-install"}, false},
      {"/Users/ann/Downloads/Mirvane.app" + exe, {"mirvane://i/x", "--no-install", "--autostart"}, false},
      {"/Users/ann/Downloads/Mirvane.app" + exe, {"--no-install=1", "--NO-INSTALL"}, true},
      {"/Applications/Mirvane.app" + exe, {}, false},
      {"/Applications/Tools/Other.app" + exe, {}, false},
      {"/Applicationsx/Mirvane.app" + exe, {}, true},
      {"/applications/Mirvane.app" + exe, {}, true},
      {"/Users/ann/Applications/Mirvane.app" + exe, {}, false},
      {"/Users/ann/Applicationsx/Mirvane.app" + exe, {}, true},
      {"/Users/bob/Applications/Mirvane.app" + exe, {}, true},
      {"/Users/ann/Downloads/mirvane", {}, false},
      {"/Users/ann/Downloads/Mirvane.app/a/b/c/d/Mirvane", {}, false},
      {"", {}, false},
  };
  // The home is always /Users/ann, which is why the same folder under /Users/bob counts as
  // outside.
  for (const auto& c : cases)
    EXPECT_EQ(wantsWizard(systemPlaces(c.exePath, "/Users/ann", ""), c.args), c.wanted) << c.exePath;
}

// The check reads the folder from places.applications. Once that points to /tmp/root/Applications,
// a bundle there counts as installed and one in the usual /Applications does not.
TEST(WantsWizard, SystemFolderComesFromThePlaces) {
  Places places = systemPlaces("/tmp/root/Applications/Mirvane.app/Contents/MacOS/Mirvane", "/Users/ann", "");
  places.applications = "/tmp/root/Applications";
  EXPECT_FALSE(wantsWizard(places, {}));
  places.executable = "/Applications/Mirvane.app/Contents/MacOS/Mirvane";
  EXPECT_TRUE(wantsWizard(places, {}));
}

// With an empty home, /Users/ann/Applications is a folder like any other and the wizard is wanted,
// while /Applications still rules it out.
TEST(WantsWizard, WithoutAHomeOnlyTheSystemFolderCounts) {
  EXPECT_TRUE(wantsWizard(systemPlaces("/Users/ann/Applications/Mirvane.app/Contents/MacOS/Mirvane", "", ""), {}));
  EXPECT_FALSE(wantsWizard(systemPlaces("/Applications/Mirvane.app/Contents/MacOS/Mirvane", "", ""), {}));
}

}  // namespace
}  // namespace mirvane
