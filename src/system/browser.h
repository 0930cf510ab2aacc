#pragma once
// The app window: a Chromium-family browser started through `open` in application
// mode with a profile folder of the program's own.
#include <optional>
#include <string>

#include "core/platform.h"

namespace mirvane {

struct Browser {
  Argv cmd;  // "open", "-na", the bundle path, "--args"
};

// The first installed browser in order of preference, looked for in the system's
// Applications folder, then in the home folder's.
std::optional<Browser> findBrowser(const Places& places);

struct OpenedWindow {
  bool started = false;  // false: handed to the default handler
};

OpenedWindow openWindow(const Platform& platform, const std::string& address, const std::string& profile,
                        const Argv& extra = {});
void openDefault(const Platform& platform, const std::string& address);
bool windowOpen(const Platform& platform, const std::string& profile);

}  // namespace mirvane
