#pragma once
// Where the Windows tests find their child programs and put their files, as paths in
// the program's own form (UTF-8, forward slashes).
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {

// The folder of the test program, with a closing slash: the child programs are built
// beside it.
inline std::string testFolder() {
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  const std::string path = programPath(std::wstring(own, length));
  return path.substr(0, path.rfind('/') + 1);
}

inline std::string besideTest(const std::string& name) { return testFolder() + name; }

// The first word a child program writes into file once it is ready (its process id);
// "" when none came within 30 s.
inline std::string waitForWord(const std::string& file) {
  std::string word;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       word.empty() && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    std::ifstream(std::filesystem::path(widen(file))) >> word;
  return word;
}

}  // namespace mirvane
