/*
 * Reads both limits, works out the target from the hard one, and writes back only a soft limit
 * below it.
 */
#include "system/posix/fd_limit.h"

#include <sys/resource.h>

#include "system/posix/posix_variant.h"

namespace mirvane {

bool raiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  const rlim_t target = fileLimitCeiling(limit.rlim_max);
  if (limit.rlim_cur >= target) return true;
  limit.rlim_cur = target;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace mirvane
