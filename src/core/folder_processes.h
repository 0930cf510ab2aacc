#pragma once
// The processes that hold a folder on their command line, such as the browser of an
// app window with its profile folder, and their end.
#include <chrono>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "core/process_list.h"

namespace mirvane {

// Whether the command line holds the folder as whole path elements: the folder starts
// the command, an argument or an option's value (after "="), and ends at the end of
// its last element (a "/", a space or the end follows). So "/a/Profile" is held by
// "--user-data-dir=/a/Profile" and "/a/Profile/Default", not by "/a/Profile2" nor
// "/b/a/Profile". An empty folder is held by nothing.
bool holdsFolder(std::string_view command, std::string_view folder);

// The ids of the listed processes that hold the folder.
std::vector<ProcessId> processesHolding(const ProcessList& processes, std::string_view folder);

// Whether the command line is a Chromium-family browser's helper process (a renderer,
// the GPU process, a utility): one with a "--type=" argument. A helper has no window
// to close and ends with the browser's main process, which alone is asked to end.
bool isBrowserHelper(std::string_view command);

// Asks every main process that holds the folder to end, politely, then looks again every
// timings.windowEndPoll, asking those that appeared since, until a listing shows none
// or `bound` has passed. True once none is left. With a bound of zero it asks and
// returns at once. A process list that cannot be read counts neither way: only one
// that shows none ends the wait early.
bool endProcessesHolding(const Platform& platform, std::string_view folder, std::chrono::milliseconds bound);

// Ends by force every process that still holds the folder, where the runner ends
// processes by force (Windows), and looks once more: true once none is left. False
// at once where the runner ends none, or when the list cannot be read.
bool killProcessesHolding(const Platform& platform, std::string_view folder);

}  // namespace mirvane
