#pragma once
// Removing a folder of Mirvane's own without ever reaching outside it.
#include <optional>
#include <string>

namespace mirvane {

// Removes the tree at path, read-only files too. A reparse point (a junction or a
// symbolic link) is removed as itself and never entered, so nothing it leads to is
// touched. None once nothing is left at path (or nothing was); else why not.
std::optional<std::string> removeTreeHere(const std::string& path);

}  // namespace mirvane
