#include "system/posix/fd_limit.h"

#include <sys/resource.h>

#include <algorithm>
#include <climits>

namespace mirvane {

bool raiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  rlim_t target = limit.rlim_max;
#ifdef __APPLE__
  // The kernel refuses a soft limit above OPEN_MAX, even under an unlimited hard one.
  target = std::min<rlim_t>(target, OPEN_MAX);
#endif
  if (limit.rlim_cur >= target) return true;
  limit.rlim_cur = target;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace mirvane
