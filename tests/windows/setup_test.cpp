// The Windows installation and removal in-process, every place rooted in a folder of
// the test's own through windowsPlaces: the copy, the data folder, the user's
// registry entries (in the test's own Wine prefix), a choice that cannot be kept,
// and the removal of it all.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/app_events.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "system/install.h"
#include "system/uninstall.h"
#include "system/windows/installation.h"
#include "system/windows/registry.h"
#include "system/windows/windows_paths.h"
#include "system/windows/windows_places.h"
#include "system/windows/windows_runner.h"
#include "no_wait_clock.h"
#include "test_places.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

std::string statusField(const Job& job, const std::string& name) {
  const std::string status = job.status();
  const std::size_t start = status.find("\"" + name + "\":\"") + name.size() + 4;
  return status.substr(start, status.find('"', start) - start);
}

TEST(WindowsPlaces, EveryPlaceLiesInTheFoldersGiven) {
  const Places places =
      windowsPlaces("C:/Downloads/Mirvane.exe", {"C:/users/ann", "C:/users/ann/AppData/Local", "C:/users/ann/Temp"});
  EXPECT_EQ(places.executable, "C:/Downloads/Mirvane.exe");
  EXPECT_EQ(places.home, "C:/users/ann");
  EXPECT_EQ(places.dataDir, "C:/users/ann/AppData/Local/Mirvane");
  EXPECT_EQ(places.profileDir, "C:/users/ann/AppData/Local/Mirvane/Profile");
  EXPECT_EQ(places.installDir, "C:/users/ann/AppData/Local/Programs/Mirvane");
  EXPECT_EQ(places.wizardProfileDir, "C:/users/ann/Temp/mirvane-setup-ui");
  EXPECT_EQ(places.copyName, "Mirvane.exe");
  EXPECT_EQ(places.applications, "");

  // Without a local application data folder there is nowhere to install, nor data.
  const Places none = windowsPlaces("C:/Downloads/Mirvane.exe", {"C:/users/ann", "", "C:/users/ann/Temp"});
  EXPECT_EQ(none.dataDir, "");
  EXPECT_EQ(none.installDir, "");
}

class WindowsSetup : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(std::filesystem::path(widen(root))); }
  void TearDown() override { removeTree(root); }

  bool registered() const {
    const std::optional<std::wstring> run = userRegistry::text(kRunKey, kRunValue);
    return run && startsCopy(*run, copy);
  }

  const std::string root = temporaryFolder() + "mirvane-setup-test-" + std::to_string(GetCurrentProcessId());
  const std::string local = root + "/AppData/Local";
  const std::string copy = local + "/Programs/Mirvane/Mirvane.exe";
  WindowsRunner runner;
  NoWaitClock clock;
  NoAppEvents events;
  // Nothing listens on the agent's port here: there is no agent to quit.
  Platform platform{runner,
                    clock,
                    events,
                    windowsPlaces(testFolder() + "child.exe", {root, local, root + "/Temp"}),
                    Timings{},
                    47298,
                    [] {}};
  Job job;
};

TEST_F(WindowsSetup, InstallsThenRemovesEverythingOfItsOwn) {
  const Options opts{{"autostart", true}, {"desktop", false}, {"games", false}, {"startmenu", false}};
  EXPECT_EQ(runInstallation(platform, "https://example.test", opts, job).copy, copy);
  EXPECT_EQ(job.status(), R"({"step":"s_done","pct":100,"done":true,"error":""})");
  EXPECT_EQ(WindowsRunner().run({copy, "exit", "3"}), 3) << "the copy is the program it was made from";
  EXPECT_EQ(readFile(local + "/Mirvane/site.url"), "https://example.test\n");
  EXPECT_EQ(readFile(local + "/Programs/Mirvane/site.url"), "https://example.test\n")
      << "beside the copy, which keeps its site when the data folder is gone";
  EXPECT_FALSE(loadPrefs(local + "/Mirvane").games);
  EXPECT_TRUE(registered());

  EXPECT_TRUE(runRemoval(platform, {}, job));
  EXPECT_EQ(job.status(), R"({"step":"u_done","pct":100,"done":true,"error":""})");
  EXPECT_FALSE(exists(local + "/Programs/Mirvane"));
  EXPECT_FALSE(exists(local + "/Mirvane"));
  EXPECT_FALSE(registered());
  EXPECT_EQ(userRegistry::text(kUninstallKey, L"UninstallString"), std::nullopt);
}

// A copy with its site sealed in gets no file beside it, and one that an earlier copy
// left there goes.
TEST_F(WindowsSetup, ASealedCopyGetsNoSiteFile) {
  ASSERT_TRUE(writeFile(local + "/Programs/Mirvane/site.url", "https://earlier.test\n"));
  platform.places.sealedSite = "https://sealed.test";
  EXPECT_EQ(runInstallation(platform, "https://sealed.test", {}, job).copy, copy);
  EXPECT_FALSE(exists(local + "/Programs/Mirvane/site.url"));
  EXPECT_TRUE(runRemoval(platform, {}, job));
}

// A file where the data folder goes, which no permission can help: the choices are
// not kept, and the page hears it instead of "Mirvane is ready!".
TEST_F(WindowsSetup, ChoicesThatCannotBeKeptStopAtTheirStepAndTryAgainFinishes) {
  ASSERT_TRUE(writeFile(local + "/Mirvane", "in the way"));
  EXPECT_EQ(runInstallation(platform, "https://example.test", {}, job).copy, std::nullopt);
  EXPECT_EQ(statusField(job, "step"), "s_cfg");
  EXPECT_EQ(statusField(job, "error"), "e_save|" + local + "/Mirvane/site.url: could not be written");
  EXPECT_FALSE(registered());

  ASSERT_EQ(removeFile(local + "/Mirvane"), std::nullopt);
  EXPECT_EQ(runInstallation(platform, "https://example.test", {}, job).copy, copy);
  EXPECT_EQ(job.status(), R"({"step":"s_done","pct":100,"done":true,"error":""})");
  EXPECT_TRUE(runRemoval(platform, {}, job));
}

}  // namespace
}  // namespace mirvane
