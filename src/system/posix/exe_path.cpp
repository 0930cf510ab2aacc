/*
 * Makes the reported path absolute, then has realpath resolve its links.
 */
#include "system/exe_path.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "system/posix/posix_variant.h"

namespace mirvane {

std::string executablePath() {
  std::string path = reportedExecutablePath();
  if (path.empty()) return "";
  if (path.front() != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) {
      // In /opt/m, "./bin/app" becomes "/opt/m/bin/app".
      if (path.starts_with("./")) path.erase(0, 2);
      path = std::string(cwd) + "/" + path;
    }
  }
  // Given a null buffer, realpath allocates the result, which is freed once the returned string
  // has copied it.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? resolved.get() : "";
}

}  // namespace mirvane
