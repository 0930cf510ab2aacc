#include "core/folder_processes.h"

#include <set>

namespace mirvane {
namespace {

bool startsElement(std::string_view command, std::size_t at) {
  return at == 0 || command[at - 1] == ' ' || command[at - 1] == '=';
}

bool endsElement(std::string_view command, std::size_t end) {
  return end == command.size() || command[end] == ' ' || command[end] == '/';
}

}  // namespace

bool holdsFolder(std::string_view command, std::string_view folder) {
  if (folder.empty()) return false;
  for (std::size_t at = command.find(folder); at != std::string_view::npos; at = command.find(folder, at + 1)) {
    if (startsElement(command, at) && endsElement(command, at + folder.size())) return true;
  }
  return false;
}

std::vector<ProcessId> processesHolding(const ProcessList& processes, std::string_view folder) {
  std::vector<ProcessId> ids;
  for (const ListedProcess& process : processes) {
    if (holdsFolder(process.command, folder)) ids.push_back(process.id);
  }
  return ids;
}

bool isBrowserHelper(std::string_view command) {
  constexpr std::string_view kType = "--type=";
  for (std::size_t at = command.find(kType); at != std::string_view::npos; at = command.find(kType, at + 1)) {
    if (at == 0 || command[at - 1] == ' ') return true;
  }
  return false;
}

bool endProcessesHolding(const Platform& platform, std::string_view folder, std::chrono::milliseconds bound) {
  // Each process is asked once: a browser takes its time to close its windows and
  // write its profile, and asking again would not hurry it.
  std::set<ProcessId> asked;
  for (auto waited = std::chrono::milliseconds(0);; waited += platform.timings.windowEndPoll) {
    if (std::optional<ProcessList> processes = platform.runner.listProcesses()) {
      if (processesHolding(*processes, folder).empty()) return true;
      for (const ListedProcess& process : *processes) {
        if (!holdsFolder(process.command, folder) || isBrowserHelper(process.command)) continue;
        if (asked.insert(process.id).second) platform.runner.terminate(process.id);
      }
    }
    if (waited >= bound) return false;
    platform.clock.sleep(platform.timings.windowEndPoll);
  }
}

bool killProcessesHolding(const Platform& platform, std::string_view folder) {
  const std::optional<ProcessList> processes = platform.runner.listProcesses();
  if (!processes) return false;
  bool killed = false;
  // Helpers too: a helper ended along with its browser may still hold the profile's
  // files for a moment, and the last look must find it gone.
  for (ProcessId id : processesHolding(*processes, folder)) killed = platform.runner.kill(id) || killed;
  if (!killed) return false;
  const std::optional<ProcessList> after = platform.runner.listProcesses();
  return after && processesHolding(*after, folder).empty();
}

}  // namespace mirvane
