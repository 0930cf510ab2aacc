#pragma once
// The running processes as Windows lists them, read in-process: no program is
// started for a look.
#include <functional>
#include <string>

namespace mirvane {

// Calls visit with each process's executable name (such as "cs2.exe") until it
// returns false.
void forEachProcessName(const std::function<bool(const std::wstring&)>& visit);

// Calls visit with the id and the command line of each known browser's process the
// user may read, until it returns false. Whether the system's list could be taken.
bool forEachCommandLine(const std::function<bool(unsigned long, const std::wstring&)>& visit);

}  // namespace mirvane
