// The Windows installation and removal in-process, every place rooted in a folder of
// the test's own through windowsPlaces: the copy, the data folder, the user's
// registry entries (in the test's own Wine prefix) with Task Manager's switch for
// start at sign-in, a choice that cannot be kept, and the removal of it all.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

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

// Writes a value of Task Manager's Startup apps switch as it would, or of another type.
void setStartupSwitch(DWORD type, const std::vector<unsigned char>& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kStartupApprovedKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, kRunValue, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
  RegCloseKey(key);
}

bool startupSwitchThere() { return userRegistry::binary(kStartupApprovedKey, kRunValue).has_value(); }

class WindowsSetup : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(std::filesystem::path(widen(root))); }
  void TearDown() override {
    removeTree(root);
    // What a test left in the prefix's registry, had it stopped half-way.
    userRegistry::removeValue(kRunKey, kRunValue);
    userRegistry::removeValue(kStartupApprovedKey, kRunValue);
  }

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

// Run from the installed copy, the copy moves beside the install folder, on its
// volume. A folder where the helper's file goes stops the helper, as a policy that
// forbids programs there would: the rest goes all the same, and the removal ends done
// naming the moved copy, the one thing left for the user to delete.
TEST_F(WindowsSetup, WithoutItsHelperTheRemovalEndsDoneNamingTheMovedCopy) {
  ASSERT_EQ(runInstallation(platform, "https://example.test", {}, job).copy, copy);
  platform.places.executable = copy;
  const std::string id = std::to_string(GetCurrentProcessId());
  const std::string moved = local + "/Programs/mirvane-removed-" + id + ".exe";
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::path(widen(local + "/Programs/mirvane-cleanup-" + id + ".exe"))));

  EXPECT_TRUE(runRemoval(platform, {}, job));
  std::string shown = narrow(windowsPath(moved));
  EXPECT_EQ(job.left(), shown);
  for (std::size_t at = 0; (at = shown.find('\\', at)) != std::string::npos; at += 2) shown.insert(at, 1, '\\');
  EXPECT_EQ(job.status(), R"({"step":"u_done","pct":100,"done":true,"error":"","left":")" + shown + "\"}");
  EXPECT_FALSE(exists(local + "/Programs/Mirvane"));
  EXPECT_FALSE(exists(local + "/Mirvane"));
  EXPECT_EQ(readFile(moved), readFile(testFolder() + "child.exe")) << "moved whole, on the same volume";
  EXPECT_FALSE(registered());
}

// Task Manager's switch: its first byte's lowest bit turns start at sign-in off, and
// Windows starts an entry whose switch is missing or unreadable.
TEST_F(WindowsSetup, StartAtSignInReadsTaskManagersSwitch) {
  ASSERT_EQ(runInstallation(platform, "https://example.test", {{"autostart", true}}, job).copy, copy);
  const std::vector<unsigned char> rest(11, 0x5a);
  auto switched = [&](unsigned char first) {
    std::vector<unsigned char> bytes{first};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
  };
  struct Case {
    const char* name;
    DWORD type;
    std::vector<unsigned char> bytes;
    bool on;
  } cases[] = {
      {"switched on", REG_BINARY, switched(0x02), true},
      {"switched off", REG_BINARY, switched(0x03), false},
      {"on, its third bit set too", REG_BINARY, switched(0x06), true},
      {"off, its third bit set too", REG_BINARY, switched(0x07), false},
      {"off in a short value", REG_BINARY, {0x03}, false},
      {"empty", REG_BINARY, {}, true},
      {"a number, not Task Manager's", REG_DWORD, {0x03, 0, 0, 0}, true},
      {"text, not Task Manager's", REG_SZ, {'3', 0, 0, 0}, true},
  };
  EXPECT_TRUE(option(storedOptions(platform.places), "autostart")) << "no switch";
  for (const Case& c : cases) {
    setStartupSwitch(c.type, c.bytes);
    EXPECT_EQ(option(storedOptions(platform.places), "autostart"), c.on) << c.name;
  }
  EXPECT_TRUE(runRemoval(platform, {}, job));
}

// An installation with start at sign-in off leaves the user's switch; chosen on, the
// switch goes, or Windows would not start it. The removal takes the switch of
// Mirvane's Run value, or of none, never another program's.
TEST_F(WindowsSetup, TheSwitchGoesWhenStartAtSignInIsChosenAndWithTheRemoval) {
  const std::vector<unsigned char> off{0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  setStartupSwitch(REG_BINARY, off);
  ASSERT_EQ(runInstallation(platform, "https://example.test", {{"autostart", false}}, job).copy, copy);
  EXPECT_TRUE(startupSwitchThere());
  ASSERT_EQ(runInstallation(platform, "https://example.test", {{"autostart", true}}, job).copy, copy);
  EXPECT_FALSE(startupSwitchThere());
  EXPECT_TRUE(option(storedOptions(platform.places), "autostart"));

  struct Case {
    const char* name;
    std::optional<std::wstring> run;  // the Run value "Mirvane" at the removal
    bool switchStays;
  } cases[] = {
      {"Mirvane's Run value", copyCommand(copy, L" --autostart"), false},
      {"no Run value", std::nullopt, false},
      {"another program's Run value", L"\"C:\\Other\\other.exe\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(runInstallation(platform, "https://example.test", {}, job).copy, copy);
    setStartupSwitch(REG_BINARY, off);
    if (c.run) {
      ASSERT_TRUE(userRegistry::setText(kRunKey, kRunValue, *c.run));
    }
    EXPECT_TRUE(runRemoval(platform, {}, job));
    EXPECT_EQ(startupSwitchThere(), c.switchStays);
  }
}

}  // namespace
}  // namespace mirvane
