#include "system/windows/windows_runner.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "core/windows/scoped_handle.h"
#include "system/windows/command_lines.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

// The arguments as the program itself receives them, whatever their quoting, so that
// a folder on the line reads as it does in the program's own paths.
std::string joinedArguments(const std::wstring& line) {
  int count = 0;
  const LocalMemory<LPWSTR> arguments(line.empty() ? nullptr : CommandLineToArgvW(line.c_str(), &count));
  if (!arguments) return "";
  std::string joined;
  for (int i = 0; i < count; ++i) joined += (i ? " " : "") + narrow(arguments.get()[i]);
  std::replace(joined.begin(), joined.end(), '\\', '/');
  return joined;
}

}  // namespace

// From one snapshot of the system's list, the browsers' processes alone (the only
// ones whose folders Mirvane ends): each command line split as Windows splits it and
// joined by spaces, its paths with forward slashes as the program keeps them. With no
// browser running the list is empty, which is no failure.
std::optional<ProcessList> WindowsRunner::listProcesses() {
  ProcessList processes;
  const bool listed = forEachCommandLine([&](unsigned long id, const std::wstring& line) {
    processes.push_back({static_cast<ProcessId>(id), joinedArguments(line)});
    return true;
  });
  if (!listed) return std::nullopt;
  return processes;
}

}  // namespace mirvane
