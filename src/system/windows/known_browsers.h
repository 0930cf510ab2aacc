#pragma once
// The Chromium-family browsers Mirvane opens its windows in on Windows: where each is
// looked for, and the image names the window watch and the process list read.
#include <string_view>

namespace mirvane {

struct KnownBrowser {
  const wchar_t* exe;          // its image name, and its App Paths key
  const wchar_t* installPath;  // below a Program Files folder or the user's local data
};

// In order of preference: Edge comes with every Windows 10 and 11.
inline constexpr KnownBrowser kKnownBrowsers[] = {
    {L"chrome.exe", L"Google\\Chrome\\Application\\chrome.exe"},
    {L"msedge.exe", L"Microsoft\\Edge\\Application\\msedge.exe"},
    {L"brave.exe", L"BraveSoftware\\Brave-Browser\\Application\\brave.exe"},
    {L"vivaldi.exe", L"Vivaldi\\Application\\vivaldi.exe"},
    {L"opera.exe", L"Programs\\Opera\\opera.exe"},
};

// Whether the image name (as the process snapshot gives it, "chrome.exe") is one of
// theirs, in any letter case, as Windows compares file names.
bool isKnownBrowser(std::wstring_view image);

}  // namespace mirvane
