#include "system/exe_path.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace mirvane {
namespace {

// The path as the system reports it; on macOS it may be relative or a link.
std::string reportedPath() {
#ifdef __APPLE__
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return "";
  path.resize(path.find('\0'));
  return path;
#else
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
#endif
}

}  // namespace

std::string executablePath() {
  std::string path = reportedPath();
  if (path.empty()) return "";
  if (path.front() != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) {
      if (path.starts_with("./")) path.erase(0, 2);
      path = std::string(cwd) + "/" + path;
    }
  }
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? resolved.get() : "";
}

}  // namespace mirvane
