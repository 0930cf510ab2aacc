#include "system/windows/windows_paths.h"

#include <algorithm>

#include "text/utf16.h"

namespace mirvane {

std::string programPath(const std::wstring& windowsPath) {
  std::string path = narrow(windowsPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace mirvane
