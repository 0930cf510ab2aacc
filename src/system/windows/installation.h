#pragma once
// What a Windows installation puts on the machine, and how each piece is known to
// be Mirvane's: the copy in the per-user program folder, its two shortcuts, and its
// three places in the current user's registry, each naming the copy.
#include <string>

#include "core/places.h"

namespace mirvane {

struct Installation {
  std::string copy;           // %LOCALAPPDATA%/Programs/Mirvane/Mirvane.exe; "" without that folder
  std::string startMenuLink;  // the user's Start-menu programs folder/Mirvane.lnk
  std::string desktopLink;    // the user's Desktop/Mirvane.lnk
};

Installation installation(const Places& places);

// The registry places, under HKCU.
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValue[] = L"Mirvane";
// Task Manager's Startup apps switch for the Run value of the same name.
inline constexpr wchar_t kStartupApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr wchar_t kProtocolKey[] = L"Software\\Classes\\mirvane";
inline constexpr wchar_t kProtocolCommandKey[] = L"Software\\Classes\\mirvane\\shell\\open\\command";
inline constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mirvane";
// What the taskbar groups the program's shortcuts under.
inline constexpr wchar_t kAppUserModelId[] = L"Mirvane.Desktop";

// A command line the shell runs: the copy, always quoted (a file name cannot hold a
// quote, so the quotes are all the quoting it needs), then the fixed rest, such as
// L" --autostart".
std::wstring copyCommand(const std::string& copy, const std::wstring& rest);

// Whether the command line starts the copy: its program, as Windows splits the line,
// is the copy's path, letter case aside.
bool startsCopy(const std::wstring& command, const std::string& copy);

// Whether the user has turned Mirvane's Run value off in Task Manager's Startup apps,
// so that Windows does not start it at sign-in.
bool startupSwitchedOff();

// Whether the shortcut at link is there and starts the copy.
bool shortcutStartsCopy(const std::string& link, const std::string& copy);

// The installed copy's version, as its entry in Settings -> Apps gives it; "" when no
// entry names the copy.
std::string installedVersion(const Places& places);

}  // namespace mirvane
