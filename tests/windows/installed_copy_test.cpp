// What Windows tells the wizard about its installation: whether a run sets up (every
// copy of the executable but the installed one, known by identity), and the page's
// install folder, default shortcuts and stored choices before and after a copy is there.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/app_events.h"
#include "core/files.h"
#include "core/json_sorted.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "system/windows/windows_paths.h"
#include "system/windows/windows_places.h"
#include "system/windows/windows_runner.h"
#include "system/wizard.h"
#include "no_wait_clock.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

class WindowsInstalledCopy : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(std::filesystem::path(widen(root))); }
  void TearDown() override { removeTree(root); }

  const std::string root = temporaryFolder() + "mirvane-installed-test-" + std::to_string(GetCurrentProcessId());
  const std::string local = root + "/AppData/Local";
  const std::string installed = local + "/Programs/Mirvane/Mirvane.exe";
  Places places = windowsPlaces("", {root, local, root + "/Temp"});
};

// Windows installs one executable into its own folder: any other copy of it sets up,
// however the path names the installed one.
TEST_F(WindowsInstalledCopy, EveryCopyButTheInstalledOneSetsUp) {
  writeFile(installed, "installed");
  writeFile(root + "/Downloads/Mirvane.exe", "downloaded");
  // Another name for the installed file itself (Wine makes no symbolic links).
  std::filesystem::create_hard_link(std::filesystem::path(widen(installed)),
                                    std::filesystem::path(widen(root + "/link.exe")));
  struct Case {
    std::string exePath;
    std::vector<std::string> args;
    bool wanted;
  } cases[] = {
      {root + "/Downloads/Mirvane.exe", {}, true},
      {root + "/Downloads/Mirvane.exe", {"mirvane://i/x", "--no-install"}, false},
      {installed, {}, false},
      {installed, {"--autostart"}, false},
      {local + "/Programs/Mirvane/../Mirvane/Mirvane.exe", {}, false},
      {root + "/link.exe", {}, false},
      {local + "/Programs/Mirvane/Other.exe", {}, true},
      {root + "/Downloads/Mirvane.app/Contents/MacOS/Mirvane", {}, true},
      {"", {}, false},
  };
  for (const auto& c : cases) {
    places.executable = c.exePath;
    EXPECT_EQ(wantsWizard(places, c.args), c.wanted) << c.exePath;
  }
  // A download started while no copy is installed.
  removeFile(installed);
  places.executable = root + "/Downloads/Mirvane.exe";
  EXPECT_TRUE(wantsWizard(places, {}));
}

// Windows' page: its install folder, its shortcuts on by default, and whether the
// folder holds a copy. Without a copy nothing of Mirvane's can be read back from the
// machine: the stored choices are those the data folder kept, else the defaults; once
// a copy is there, they are what the machine holds.
TEST_F(WindowsInstalledCopy, InfoTellsTheInstallFolderAndItsDefaults) {
  WindowsRunner runner;
  NoWaitClock clock;
  NoAppEvents events;
  const Platform platform{runner, clock, events, places, Timings{}, 47298, [] {}};
  savePrefs(places.dataDir, {.games = false, .autostart = false, .lastCheck = 0, .lang = ""});
  boost::json::object doc = Wizard(platform, "https://example.test").wizardInfo();
  EXPECT_EQ(jsonSorted(doc.at("defaults")),
            R"({"autostart":false,"desktop":true,"games":true,"launch":true,"startmenu":true})");
  EXPECT_EQ(doc.at("dir").as_string(), places.installDir);
  EXPECT_FALSE(doc.at("installed").as_bool());
  EXPECT_EQ(jsonSorted(doc.at("stored")),
            R"({"autostart":false,"desktop":true,"games":false,"launch":true,"startmenu":true})");
  // A removal that kept the data folder left the choices there, and nothing else.
  savePrefs(places.dataDir,
            {.games = true, .autostart = true, .lastCheck = 0, .lang = "", .desktop = false, .startmenu = true});
  EXPECT_EQ(jsonSorted(Wizard(platform, "https://example.test").wizardInfo().at("stored")),
            R"({"autostart":true,"desktop":false,"games":true,"launch":true,"startmenu":true})");

  writeFile(installed, "installed");
  doc = Wizard(platform, "https://example.test").wizardInfo();
  EXPECT_TRUE(doc.at("installed").as_bool());
  // Start at sign-in and the shortcuts as this machine holds them, whatever prefs.json
  // kept: here, none.
  EXPECT_EQ(jsonSorted(doc.at("stored")),
            R"({"autostart":false,"desktop":false,"games":true,"launch":true,"startmenu":false})");
}

}  // namespace
}  // namespace mirvane
