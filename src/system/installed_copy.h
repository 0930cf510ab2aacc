#pragma once
// The installation as the rest of the program sees it: whether and where a copy is
// installed, how it is started, and whether the running program is that copy. Each
// platform answers from its own files (system/posix/, system/windows/), so that no
// shared code asks which platform it runs on.
#include <string>

#include "core/argv.h"
#include "core/options.h"
#include "core/places.h"

namespace mirvane {

// What the install folders hold.
struct InstalledCopy {
  // Something lies where a copy goes, under Mirvane's name, Mirvane's or not: an
  // installation would replace it.
  bool present = false;
  std::string path;     // the installed copy of Mirvane; "" for none
  std::string version;  // its version; "" when none is known
};
InstalledCopy findInstalledCopy(const Places& places);

// The folder a copy goes into, which the page names: on a Mac the system's
// Applications folder, on Windows the per-user program folder.
std::string installFolder(const Places& places);

// The page's options before the user chooses: Windows users expect a Start-menu entry
// and a Desktop shortcut from a setup; a Mac makes neither.
Options defaultOptions();

// The command that starts a new process of the installed copy with args: on a Mac
// through `open`, which starts a new process even where one of that bundle runs; on
// Windows the copy itself.
Argv startCopy(const std::string& copy, const Argv& args);

// Whether the running program counts as the installed copy, and so runs as the
// companion rather than setting up: it is that copy, or its path is unknown.
bool runsAsInstalledCopy(const Places& places);

}  // namespace mirvane
