#pragma once
// Paths as the program keeps them on Windows: UTF-8, with forward slashes, which
// every Windows call takes and which the platform-free path helpers split on.
#include <string>

// The system's identifier of a known folder (FOLDERID_Desktop, ...), named here alone
// so that this header carries nothing of <windows.h>.
struct _GUID;

namespace mirvane {

std::string programPath(const std::wstring& windowsPath);

// The path as Windows shows and stores it, with backslashes: what the registry, a
// shortcut and a command line that the shell runs carry.
std::wstring windowsPath(const std::string& programPath);

// Whether two paths in either form name the same file by their text: Windows file
// names are compared without regard to letter case.
bool samePath(const std::string& a, const std::string& b);

// A known folder's path from the Known Folders API, which gives it whatever the user
// folder is called and wherever it was moved; "" when there is none.
std::string knownFolder(const _GUID& id);

// The user's temporary folder, with a closing slash; "" when there is none.
std::string temporaryFolder();

}  // namespace mirvane
