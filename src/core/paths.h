#pragma once
// Textual paths: joined with "/" and cleaned without looking at the file system.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mirvane {

// Repeated separators and "." vanish, ".." removes the element before it; ".." at
// the root stays at the root, and leading ".." of a relative path are kept. An
// empty path cleans to ".".
std::string cleanPath(std::string_view path);
std::string joinPath(std::initializer_list<std::string_view> parts);
// The path without its last element, cleaned; the parent of "/" is "/", of "" is ".".
std::string parentPath(std::string_view path);
// What follows the last "/", trailing slashes ignored; "" gives ".", "/" gives "/".
std::string lastElement(std::string_view path);

// The three site.url candidates for an executable path: beside it, in the bundle's
// Resources folder, in the data directory.
std::array<std::string, 3> sitePaths(std::string_view exePath, std::string_view dataDir);

// The first of the path's four parents whose text ends in ".app", or "".
std::string bundlePath(std::string_view path);

}  // namespace mirvane
