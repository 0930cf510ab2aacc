#pragma once
// Versions made from the program's own, so that a new version changes no test.
#include <string>
#include <string_view>

#include "core/version.h"

namespace mirvane::test {

// The program's version with its major number moved by delta, the rest kept.
inline std::string withMajorMoved(int delta) {
  const std::string_view version = programVersion;
  const std::size_t dot = version.find('.');
  return std::to_string(std::stoi(std::string(version.substr(0, dot))) + delta) + std::string(version.substr(dot));
}

inline std::string olderVersion() { return withMajorMoved(-1); }
inline std::string newerVersion() { return withMajorMoved(1); }

}  // namespace mirvane::test
