#include "core/process_list.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/folder_processes.h"
#include "system/windows/windows_runner.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string testFolder() {
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::string path = narrow(std::wstring_view(own, length));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path.substr(0, path.rfind('/') + 1);
}

std::string waitForId(const std::string& idFile) {
  std::string id;
  for (auto deadline = std::chrono::steady_clock::now() + seconds(30);
       id.empty() && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(milliseconds(50)))
    std::ifstream(std::filesystem::path(widen(idFile))) >> id;
  return id;
}

// A browser's profile folder on its command line, quoted or not, with either slash:
// the listing reads it as the program keeps its paths, so the removal finds the
// window, asks it to close, and sees it gone.
TEST(ProcessList, ListsEachProcessWithItsIdAndItsArgumentsAsThePathsAreKept) {
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const std::string idFile = narrow(temporary) + "mirvane-list-child.pid";
  DeleteFileW(widen(idFile).c_str());
  const std::string profile = "C:/users/G\u00fcl\u015fen/Mirvane Data/Profile";
  WindowsRunner runner;
  auto child = runner.start({testFolder() + "child.exe", "window", idFile, "--user-data-dir=C:\\users\\G\u00fcl\u015fen\\Mirvane Data\\Profile"});
  ASSERT_TRUE(child);
  const std::string id = waitForId(idFile);
  ASSERT_FALSE(id.empty()) << "the child's window never opened";

  const std::optional<ProcessList> listed = listProcesses(runner);
  ASSERT_TRUE(listed);
  const auto found = std::find_if(listed->begin(), listed->end(),
                                  [&](const ListedProcess& process) { return process.id == std::stoll(id); });
  ASSERT_NE(found, listed->end());
  std::string shownId = idFile;
  std::replace(shownId.begin(), shownId.end(), '\\', '/');
  EXPECT_TRUE(found->command.ends_with("child.exe window " + shownId + " --user-data-dir=" + profile))
      << found->command;
  EXPECT_EQ(processesHolding(*listed, profile), std::vector<ProcessId>{std::stoll(id)});
  EXPECT_TRUE(processesHolding(*listed, "C:/users/G\u00fcl\u015fen/Mirvane Data/Prof").empty());

  runner.terminate(std::stoll(id));
  EXPECT_TRUE(child->waitEnded(seconds(30)));
  const std::optional<ProcessList> after = listProcesses(runner);
  ASSERT_TRUE(after);
  EXPECT_TRUE(processesHolding(*after, profile).empty());
  DeleteFileW(widen(idFile).c_str());
}

}  // namespace
}  // namespace mirvane
