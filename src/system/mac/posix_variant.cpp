#include "system/posix/posix_variant.h"

#include <limits.h>
#include <mach-o/dyld.h>

#include <algorithm>
#include <cstdint>

namespace mirvane {

// The Mac has no action that closes a range of descriptors: its spawn flag below
// closes every one the actions do not name.
int closeDescriptorsAbove2(posix_spawn_file_actions_t&) { return 0; }

short closingSpawnFlags() { return POSIX_SPAWN_CLOEXEC_DEFAULT; }

// The kernel refuses a soft limit above OPEN_MAX, even under an unlimited hard one.
rlim_t fileLimitCeiling(rlim_t hardLimit) { return std::min<rlim_t>(hardLimit, OPEN_MAX); }

std::string reportedExecutablePath() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return "";
  path.resize(path.find('\0'));
  return path;
}

}  // namespace mirvane
