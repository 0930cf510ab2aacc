/*
 * Creates a folder and its missing parents from the top down; the last makeDir alone decides the
 * result.
 */
#include "core/files.h"
#include "core/paths.h"

namespace mirvane {

bool makeDirs(const std::string& path) {
  if (path.empty()) return false;
  if (isDir(path)) return true;
  std::string parent = parentPath(path);
  if (parent != path) makeDirs(parent);
  return makeDir(path);
}

}  // namespace mirvane
