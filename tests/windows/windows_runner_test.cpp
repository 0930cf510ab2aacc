/*
 * Checks WindowsRunner against real child processes: run and capture through a table of argument
 * vectors, start through the process object it returns, terminate and kill through process ids.
 * The two window tests need a fixed order: delete the old id file, start the child, wait for its
 * id, then act on that id. The child writes the id only after creating its window, so once it is
 * read there is a window to find.
 */
#include "system/windows/windows_runner.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "test_places.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kChild = besideTest("child.exe");

std::string systemFolder() {
  wchar_t folder[MAX_PATH];
  // The call returns the length without the closing null, so the string holds just the path.
  return narrow(std::wstring(folder, GetSystemDirectoryW(folder, MAX_PATH)));
}

struct Case {
  const char* what;
  Argv argv;
  std::optional<int> status;          // what run gives
  // nullopt differs from empty output: status 3 gives no text at all, even though the child wrote
  // "x".
  std::optional<std::string> output;  // what capture gives
};

TEST(WindowsRunner, RunsAndCapturesWithEveryArgumentIntact) {
  // In the first case the child skips "exit" and "0" and writes each later word on its own line,
  // so the empty word shows as a blank line after C:\a b\.
  const Case cases[] = {
      {"arguments a shell would take apart",
       {kChild, "exit", "0", "a b", "say \"hi\"", "C:\\a b\\", "", "%PATH% & echo x | y", "G\u00fcl\u015fen \U0001F3AE"},
       0,
       "a b\nsay \"hi\"\nC:\\a b\\\n\n%PATH% & echo x | y\nG\u00fcl\u015fen \U0001F3AE\n"},
      {"a failing status: run gives it, capture nothing", {kChild, "exit", "3", "x"}, 3, std::nullopt},
      {"standard input is the null device: read at once, empty", {kChild, "input"}, 0, "0\n"},
      {"the child works in the system folder, never in the caller's", {kChild, "folder"}, 0,
       systemFolder() + "\n"},
      {"a program that is not there", {besideTest("no-such.exe")}, std::nullopt, std::nullopt},
      {"a bare name not on PATH: never the working folder", {"child"}, std::nullopt, std::nullopt},
      {"no program at all", {}, std::nullopt, std::nullopt},
  };
  // A bare name must not be found here, in the working folder, as CreateProcessW would.
  SetCurrentDirectoryW(widen(testFolder()).c_str());
  WindowsRunner runner;
  for (const Case& c : cases) {
    EXPECT_EQ(runner.run(c.argv), c.status) << c.what;
    // Each program is started a second time here, so a case must give the same result twice.
    EXPECT_EQ(runner.capture(c.argv), c.output) << c.what;
  }
}

TEST(WindowsRunner, StartedProcessIsWaitedForAndKilled) {
  WindowsRunner runner;
  EXPECT_EQ(runner.start({besideTest("no-such.exe")}), nullptr);

  auto quick = runner.start({kChild, "exit", "0"});
  ASSERT_TRUE(quick);
  EXPECT_TRUE(quick->waitEnded(seconds(30)));
  quick->kill();  // after its end: does nothing

  // Left alone this child sleeps for 600 s, so an end within the 30 s below comes from kill.
  auto slow = runner.start({besideTest("game.exe"), "600"});
  ASSERT_TRUE(slow);
  EXPECT_FALSE(slow->waitEnded(milliseconds(200)));
  slow->kill();
  EXPECT_TRUE(slow->waitEnded(seconds(30)));
}

TEST(WindowsRunner, TerminateAsksTheWindowsToClose) {
  const std::string idFile = temporaryFolder() + "mirvane-runner-child.pid";
  // A file left by an earlier run would be read at once, giving the id of another process.
  DeleteFileW(widen(idFile).c_str());
  WindowsRunner runner;
  auto child = runner.start({kChild, "window", idFile});
  ASSERT_TRUE(child);

  const std::string id = waitForWord(idFile);
  ASSERT_FALSE(id.empty()) << "the child's window never opened";

  runner.terminate(0);  // names no process: ignored
  EXPECT_FALSE(child->waitEnded(milliseconds(200)));
  runner.terminate(std::stoll(id));
  // The child gives up by itself only after 60 s, so 30 s is short enough to show that terminate
  // closed it.
  EXPECT_TRUE(child->waitEnded(seconds(30)));
  DeleteFileW(widen(idFile).c_str());
}

// A hidden window is no window its user could close: the polite end passes it by, and
// the forced end, the last resort, ends its process.
TEST(WindowsRunner, KillEndsAProcessThatTerminateCannotReach) {
  const std::string idFile = temporaryFolder() + "mirvane-runner-hidden.pid";
  DeleteFileW(widen(idFile).c_str());
  WindowsRunner runner;
  auto child = runner.start({kChild, "window", idFile, "hidden"});
  ASSERT_TRUE(child);
  const std::string id = waitForWord(idFile);
  ASSERT_FALSE(id.empty()) << "the child's window never opened";

  runner.terminate(std::stoll(id));
  EXPECT_FALSE(child->waitEnded(milliseconds(500)));
  EXPECT_FALSE(runner.kill(0));
  // The runner must refuse the caller's own id, or the test program would end itself.
  EXPECT_FALSE(runner.kill(GetCurrentProcessId()));
  EXPECT_TRUE(runner.kill(std::stoll(id)));
  // With no time to wait, this holds only if the process has already ended when kill returns.
  EXPECT_TRUE(child->waitEnded(milliseconds(0)));
  DeleteFileW(widen(idFile).c_str());
}

}  // namespace
}  // namespace mirvane
