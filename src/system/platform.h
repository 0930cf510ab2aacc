#pragma once
// What the program needs of the system, in one place: the process runner, the fixed
// system folders and every duration. The shipped binary always uses realPlatform();
// in-process tests build their own with a temporary folder for /Applications, a
// recording runner and shortened timings.
#include <string>

#include "core/process_runner.h"
#include "core/timings.h"

namespace mirvane {

struct Places {
  std::string applications = "/Applications";
  std::string lsregister =
      "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/"
      "lsregister";
};

struct Platform {
  ProcessRunner& runner;
  Places places;
  Timings timings;
};

Platform& realPlatform();

}  // namespace mirvane
