#pragma once
// Paths as the program keeps them on Windows: UTF-8, with forward slashes, which
// every Windows call takes and which the platform-free path helpers split on.
#include <string>

namespace mirvane {

std::string programPath(const std::wstring& windowsPath);

}  // namespace mirvane
