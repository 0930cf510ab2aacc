#pragma once
// The app window: a Chromium-family browser started in application mode with a
// profile folder of the program's own (on a Mac through `open`). Each platform's
// browsers.cpp finds the browser, the default handler and the open windows.
#include <optional>
#include <string>

#include "core/platform.h"

namespace mirvane {

struct Browser {
  Argv cmd;  // on a Mac "open", "-na", the bundle path, "--args"; on Windows the browser's path
};

// The first installed browser in order of preference: on a Mac looked for in the
// system's Applications folder, then in the home folder's; on Windows where the
// system registers its programs, then in their usual folders.
std::optional<Browser> findBrowser(const Places& places);

struct OpenedWindow {
  bool started = false;  // false: handed to the default handler
};

OpenedWindow openWindow(const Platform& platform, const std::string& address, const std::string& profile,
                        const Argv& extra = {});
void openDefault(const Platform& platform, const std::string& address);
// Whether some process's command line holds the profile folder.
bool windowOpen(const Platform& platform, const std::string& profile);

}  // namespace mirvane
