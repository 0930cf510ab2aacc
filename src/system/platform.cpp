/*
 * Builds one Platform on first use; the runner it refers to is constructed first.
 */
#include "system/platform.h"

#include "system/posix_runner.h"

namespace mirvane {

Platform& realPlatform() {
  static PosixRunner runner;
  static Platform platform{runner, {}, {}};
  return platform;
}

}  // namespace mirvane
