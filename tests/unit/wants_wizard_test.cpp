// When a run is a setup run.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/files.h"
#include "support/temp_dir.h"
#include "system/wizard.h"

namespace mirvane {
namespace {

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
  for (const auto& c : cases)
    EXPECT_EQ(wantsWizard(systemPlaces(c.exePath, "/Users/ann", ""), c.args), c.wanted) << c.exePath;
}

TEST(WantsWizard, SystemFolderComesFromThePlaces) {
  Places places = systemPlaces("/tmp/root/Applications/Mirvane.app/Contents/MacOS/Mirvane", "/Users/ann", "");
  places.applications = "/tmp/root/Applications";
  EXPECT_FALSE(wantsWizard(places, {}));
  places.executable = "/Applications/Mirvane.app/Contents/MacOS/Mirvane";
  EXPECT_TRUE(wantsWizard(places, {}));
}

TEST(WantsWizard, WithoutAHomeOnlyTheSystemFolderCounts) {
  EXPECT_TRUE(wantsWizard(systemPlaces("/Users/ann/Applications/Mirvane.app/Contents/MacOS/Mirvane", "", ""), {}));
  EXPECT_FALSE(wantsWizard(systemPlaces("/Applications/Mirvane.app/Contents/MacOS/Mirvane", "", ""), {}));
}

// Windows installs one executable into its own folder: any other copy of it sets up,
// however the path names the installed one.
TEST(WantsWizard, OnWindowsEveryCopyButTheInstalledOne) {
  test::TempDir root;
  Places places = systemPlaces("", root.path(), "");
  places.installDir = root / "Programs/Mirvane";
  places.copyName = "Mirvane.exe";
  const std::string installed = places.installDir + "/Mirvane.exe";
  writeFile(installed, "installed");
  writeFile(root / "Downloads/Mirvane.exe", "downloaded");
  std::filesystem::create_symlink(installed, root / "link.exe");
  struct Case {
    std::string exePath;
    std::vector<std::string> args;
    bool wanted;
  } cases[] = {
      {root / "Downloads/Mirvane.exe", {}, true},
      {root / "Downloads/Mirvane.exe", {"mirvane://i/x", "--no-install"}, false},
      {installed, {}, false},
      {installed, {"--autostart"}, false},
      {root / "Programs/Mirvane/../Mirvane/Mirvane.exe", {}, false},
      {root / "link.exe", {}, false},
      {root / "Programs/Mirvane/Other.exe", {}, true},
      {root / "Downloads/Mirvane.app/Contents/MacOS/Mirvane", {}, true},
      {"", {}, false},
  };
  for (const auto& c : cases) {
    places.executable = c.exePath;
    EXPECT_EQ(wantsWizard(places, c.args), c.wanted) << c.exePath;
  }
  // A download started while no copy is installed.
  removeFile(installed);
  places.executable = root / "Downloads/Mirvane.exe";
  EXPECT_TRUE(wantsWizard(places, {}));
}

}  // namespace
}  // namespace mirvane
