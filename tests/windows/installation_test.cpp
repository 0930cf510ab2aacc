/*
 * Runs the installation's helpers against the real system: files on disk, the user's registry,
 * shortcuts and child processes. The first test only compares command text; the registry test
 * removes the key it made, and the file tests each work in a Scratch folder that goes when the
 * test ends. The running-copy test is a sequence whose order matters: start the old program, place
 * the new one over it, clear once while the old one runs and once after it has ended.
 */
#include "system/windows/installation.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/app_events.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/platform.h"
#include "system/windows/copy_file.h"
#include "system/windows/registry.h"
#include "system/windows/shortcuts.h"
#include "system/windows/windows_runner.h"
#include "test_places.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kCopy = "C:/users/G\u00fcl\u015fen/AppData/Local/Programs/Mirvane/Mirvane.exe";

// A folder of the test's own, in the temporary folder unless told, removed at the end.
class Scratch {
 public:
  explicit Scratch(std::string parent = temporaryFolder()) {
    // The parent is joined as it stands, so it has to end with a slash, as "C:/" does. The process
    // id keeps two runs apart; two Scratch objects alive in one process under the same parent
    // would share a folder.
    path_ = parent + "mirvane-installation-test-" + std::to_string(GetCurrentProcessId());
    std::filesystem::create_directories(std::filesystem::path(widen(path_)));
  }
  ~Scratch() {
    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the program.
    std::filesystem::remove_all(std::filesystem::path(widen(path_)), ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    // Lists the top level only. The iterator promises no order, so the names are sorted before
    // tests compare them by position.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(widen(path_))))
      found.push_back(narrow(entry.path().filename().wstring()));
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::string path_;
};

TEST(Installation, CommandsNameTheCopyQuotedAndAreToldApartByTheirProgram) {
  // Forward slashes become backslashes, the quotes close around the path alone, and the arguments
  // follow them unchanged.
  EXPECT_EQ(copyCommand(kCopy, L" --autostart"),
            L"\"C:\\users\\G\u00fcl\u015fen\\AppData\\Local\\Programs\\Mirvane\\Mirvane.exe\" --autostart");
  // Only the program a command starts is compared, whatever its letter case, slashes or quotes.
  // The installed path as an argument of other.exe does not count, nor does a longer name that
  // merely begins with it, such as Mirvane.exe.old.
  const struct {
    const wchar_t* command;
    bool starts;
  } cases[] = {
      {L"\"C:\\users\\G\u00fcl\u015fen\\AppData\\Local\\Programs\\Mirvane\\Mirvane.exe\" \"%1\"", true},
      {L"\"c:\\USERS\\g\u00fcl\u015fen\\appdata\\local\\programs\\mirvane\\MIRVANE.EXE\" --autostart", true},
      {L"C:/users/G\u00fcl\u015fen/AppData/Local/Programs/Mirvane/Mirvane.exe", true},
      {L"\"C:\\Other\\Mirvane.exe\" \"%1\"", false},
      {L"\"C:\\Other\\other.exe\" \"C:\\users\\G\u00fcl\u015fen\\AppData\\Local\\Programs\\Mirvane\\Mirvane.exe\"", false},
      {L"\"C:\\users\\G\u00fcl\u015fen\\AppData\\Local\\Programs\\Mirvane\\Mirvane.exe.old\"", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(startsCopy(c.command, kCopy), c.starts) << narrow(c.command);
  EXPECT_FALSE(startsCopy(L"\"C:\\a.exe\"", ""));
}

TEST(Installation, RegistryValuesAreWrittenReadAndRemovedUnderTheUsersKeyAlone) {
  // Two levels deep, so that removing the parent key below also shows that its subkeys go with it.
  const std::wstring key = L"Software\\MirvaneTest\\Sub";
  // An empty value name stands for the key's default value.
  ASSERT_TRUE(userRegistry::setText(key, L"", L"default G\u00fcl\u015fen"));
  ASSERT_TRUE(userRegistry::setText(key, L"Name", L""));
  ASSERT_TRUE(userRegistry::setNumber(key, L"Number", 7));
  EXPECT_EQ(userRegistry::text(key, L""), L"default G\u00fcl\u015fen");
  // A stored empty text comes back as an empty text, distinct from the nullopt of a missing value.
  EXPECT_EQ(userRegistry::text(key, L"Name"), L"");
  EXPECT_EQ(userRegistry::text(key, L"Number"), std::nullopt);  // no text
  EXPECT_EQ(userRegistry::text(key, L"Missing"), std::nullopt);

  EXPECT_TRUE(userRegistry::removeValue(key, L"Name"));
  EXPECT_TRUE(userRegistry::removeValue(key, L"Name"));  // gone already: removed
  EXPECT_EQ(userRegistry::text(key, L"Name"), std::nullopt);
  EXPECT_TRUE(userRegistry::removeKey(L"Software\\MirvaneTest"));
  EXPECT_EQ(userRegistry::text(key, L""), std::nullopt);
  // With the whole key gone, removing it or a value in it still counts as done, so a removal can
  // be repeated.
  EXPECT_TRUE(userRegistry::removeKey(L"Software\\MirvaneTest"));
  EXPECT_TRUE(userRegistry::removeValue(L"Software\\MirvaneTest", L"Name"));
}

TEST(Installation, AShortcutStartsItsTargetAndTellsIt) {
  // Wine keeps a shortcut's path in the ANSI code page, which Mirvane.exe's manifest
  // makes UTF-8 and this test's leaves Western: here the path is ASCII alone.
  Scratch scratch("C:/");
  // The target is there, as the installed copy is when its shortcuts are written.
  const std::string copy = scratch / "Mirvane.exe";
  ASSERT_TRUE(CopyFileW(widen(testFolder() + "child.exe").c_str(), widen(copy).c_str(), FALSE));
  const std::string link = scratch / "Mirvane.lnk";
  ASSERT_TRUE(writeShortcut(link, copy, kAppUserModelId));
  // The target is read back with forward slashes, exactly as it was given, so it can be compared
  // with other paths kept that way.
  EXPECT_EQ(shortcutTarget(link), copy);
  EXPECT_TRUE(shortcutStartsCopy(link, copy));
  EXPECT_FALSE(shortcutStartsCopy(link, "C:/Other/Mirvane.exe"));

  // A file that is no shortcut gives nullopt despite its .lnk name, the same answer as a missing
  // one.
  std::ofstream(std::filesystem::path(widen(scratch / "plain.lnk"))) << "not a shortcut";
  EXPECT_EQ(shortcutTarget(scratch / "plain.lnk"), std::nullopt);
  EXPECT_EQ(shortcutTarget(scratch / "missing.lnk"), std::nullopt);
  EXPECT_FALSE(shortcutStartsCopy("", kCopy));
}

// Time stands at zero and sleep returns at once, so pauses taken through this clock cost the test
// nothing.
class NoWaitClock final : public Clock {
 public:
  std::int64_t unixNow() override { return 0; }
  std::int64_t awakeSeconds() override { return 0; }
  void sleep(std::chrono::milliseconds) override {}
};

// A running copy cannot be replaced: once the wait is over it is renamed aside, and
// goes with the next clearing once it has ended.
TEST(Installation, ACopyOverARunningOneMovesItAsideAndTheNextClearingRemovesIt) {
  Scratch scratch;
  const std::string destination = scratch / "Mirvane.exe";
  ASSERT_TRUE(CopyFileW(widen(testFolder() + "game.exe").c_str(), widen(destination).c_str(), FALSE));
  // On NTFS the part after the colon names a stream of the file itself, where Windows keeps the
  // mark of a download.
  std::ofstream(std::filesystem::path(widen(destination + ":Zone.Identifier"))) << "[ZoneTransfer]\r\nZoneId=3\r\n";
  WindowsRunner runner;
  NoWaitClock clock;
  NoAppEvents events;
  Platform platform{runner, clock, events, {}, {}, 0, [] {}};
  platform.timings.quitBound = milliseconds(0);
  auto running = runner.start({destination, "600"});
  ASSERT_TRUE(running);
  // A real pause, not the clock's: the started program gets half a second to be running before its
  // file is replaced.
  std::this_thread::sleep_for(milliseconds(500));

  // nullopt means the copy was placed; a failure comes back as text, as for the folder at the end
  // of this test.
  EXPECT_EQ(placeCopy(platform, testFolder() + "child.exe", destination), std::nullopt);
  EXPECT_TRUE(clearDownloadMark(destination));
  EXPECT_TRUE(clearDownloadMark(destination));  // none there: cleared
  std::vector<std::string> names = scratch.names();
  // "Mirvane.exe" sorts before the longer "Mirvane.exe-….old" that begins with it, so the new copy
  // is at 0 and the one moved aside at 1.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "Mirvane.exe");
  EXPECT_TRUE(names[1].starts_with("Mirvane.exe-") && names[1].ends_with(".old")) << names[1];
  EXPECT_EQ(WindowsRunner().run({destination, "exit", "3"}), 3) << "the new copy is in place";

  clearAside(destination);  // still running: stays
  EXPECT_EQ(scratch.names().size(), 2u);
  running->kill();
  // Windows refuses to delete the file of a running program, so the process must have ended before
  // the second clearing.
  ASSERT_TRUE(running->waitEnded(seconds(30)));
  clearAside(destination);
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"Mirvane.exe"});

  // A folder under the copy's name is neither replaced nor renamed aside; the caller gets a
  // message naming it.
  std::filesystem::create_directory(std::filesystem::path(widen(scratch / "Folder.exe")));
  EXPECT_EQ(placeCopy(platform, testFolder() + "child.exe", scratch / "Folder.exe"),
            scratch / "Folder.exe" + ": not a Mirvane copy, left in place");
}

// The removal's folders go whole, read-only files too; a link inside goes as itself,
// and what it leads to stays.
TEST(Installation, AFolderIsRemovedWholeWithoutEnteringALink) {
  Scratch scratch;
  const std::string outside = scratch / "outside";
  const std::string folder = scratch / "Mirvane";
  std::filesystem::create_directories(std::filesystem::path(widen(outside)));
  std::filesystem::create_directories(std::filesystem::path(widen(folder + "/Profile/Default")));
  std::ofstream(std::filesystem::path(widen(outside + "/keep.txt"))) << "the user's";
  std::ofstream(std::filesystem::path(widen(folder + "/Profile/Default/read-only.txt"))) << "x";
  // DeleteFileW refuses a file with this attribute, so a plain delete would leave the folder
  // behind.
  SetFileAttributesW(widen(folder + "/Profile/Default/read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // The link leads to the sibling folder, so a removal that followed it would delete keep.txt.
  // Where the system refuses to create links, the test stops here.
  ASSERT_TRUE(CreateSymbolicLinkW(widen(folder + "/Profile/link").c_str(), widen(outside).c_str(),
                                 SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));

  EXPECT_EQ(removeTree(folder), std::nullopt);
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"outside"});
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(widen(outside + "/keep.txt"))));
  EXPECT_EQ(removeTree(folder), std::nullopt);  // nothing there: removed
  // A path to a single file is accepted as well as a folder.
  EXPECT_EQ(removeTree(scratch / "outside/keep.txt"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(widen(outside + "/keep.txt"))));
}

}  // namespace
}  // namespace mirvane
