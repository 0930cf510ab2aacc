#include "core/process_list.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "core/folder_processes.h"
#include "system/windows/windows_runner.h"
#include "test_places.h"
#include "text/utf16.h"

namespace mirvane {
namespace {


// A browser's profile folder on its command line, quoted or not, with either slash:
// the listing reads it as the program keeps its paths, so the removal finds the
// window, asks it to close, and sees it gone. Only browsers are looked at: the same
// program under a name no browser has is never opened, let alone listed.
TEST(ProcessList, ListsEachBrowserWithItsIdAndItsArgumentsAsThePathsAreKept) {
  const std::string idFile = temporaryFolder() + "mirvane-list-child.pid";
  const std::string otherIdFile = temporaryFolder() + "mirvane-list-other.pid";
  const std::string browser = temporaryFolder() + "mirvane-list-browser/chrome.exe";
  for (const std::string& file : {idFile, otherIdFile}) DeleteFileW(widen(file).c_str());
  CreateDirectoryW(widen(temporaryFolder() + "mirvane-list-browser").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(widen(testFolder() + "child.exe").c_str(), widen(browser).c_str(), FALSE));
  const std::string profile = "C:/users/G\u00fcl\u015fen/Mirvane Data/Profile";
  const std::string profileArgument = "--user-data-dir=C:\\users\\G\u00fcl\u015fen\\Mirvane Data\\Profile";
  WindowsRunner runner;
  auto child = runner.start({browser, "window", idFile, profileArgument});
  auto other = runner.start({testFolder() + "child.exe", "window", otherIdFile, profileArgument});
  ASSERT_TRUE(child && other);
  const std::string id = waitForWord(idFile);
  ASSERT_FALSE(id.empty()) << "the child's window never opened";
  ASSERT_FALSE(waitForWord(otherIdFile).empty()) << "the other child's window never opened";

  const std::optional<ProcessList> listed = runner.listProcesses();
  ASSERT_TRUE(listed);
  const auto found = std::find_if(listed->begin(), listed->end(),
                                  [&](const ListedProcess& process) { return process.id == std::stoll(id); });
  ASSERT_NE(found, listed->end());
  EXPECT_TRUE(found->command.ends_with("chrome.exe window " + idFile + " --user-data-dir=" + profile))
      << found->command;
  EXPECT_EQ(processesHolding(*listed, profile), std::vector<ProcessId>{std::stoll(id)});
  EXPECT_TRUE(processesHolding(*listed, "C:/users/G\u00fcl\u015fen/Mirvane Data/Prof").empty());

  runner.terminate(std::stoll(id));
  EXPECT_TRUE(child->waitEnded(std::chrono::seconds(30)));
  const std::optional<ProcessList> after = runner.listProcesses();
  ASSERT_TRUE(after);
  EXPECT_TRUE(processesHolding(*after, profile).empty());
  other->kill();
  EXPECT_TRUE(other->waitEnded(std::chrono::seconds(30)));
  for (const std::string& file : {idFile, otherIdFile, browser}) DeleteFileW(widen(file).c_str());
  RemoveDirectoryW(widen(temporaryFolder() + "mirvane-list-browser").c_str());
}

}  // namespace
}  // namespace mirvane
