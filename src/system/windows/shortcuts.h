#pragma once
// Shell shortcuts (.lnk files) through the shell's own IShellLinkW, as every Windows
// program makes them: the Start menu and the Desktop show them with the target's
// icon, and the taskbar groups the target's windows under the AppUserModelID.
#include <optional>
#include <string>

namespace mirvane {

// Writes the shortcut at link (a path in the program's form) to start target with no
// arguments, in target's folder, with target's first icon. Whether it was written.
bool writeShortcut(const std::string& link, const std::string& target, const std::wstring& appId);

// The program a shortcut starts, in the program's path form; none when link is no
// shortcut that can be read.
std::optional<std::string> shortcutTarget(const std::string& link);

}  // namespace mirvane
