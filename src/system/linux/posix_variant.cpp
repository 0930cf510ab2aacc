#include "system/posix/posix_variant.h"

#include <limits.h>
#include <unistd.h>

namespace mirvane {

int closeDescriptorsAbove2(posix_spawn_file_actions_t& actions) {
  return posix_spawn_file_actions_addclosefrom_np(&actions, 3);
}

short closingSpawnFlags() { return 0; }

rlim_t fileLimitCeiling(rlim_t hardLimit) { return hardLimit; }

// The kernel's own link to the file, already absolute and resolved.
std::string reportedExecutablePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

}  // namespace mirvane
