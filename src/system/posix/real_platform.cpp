/*
 * Assembles the platform from the caller's runner, clock and events and the places worked out from
 * the environment.
 */
#include "system/real_platform.h"

#include <cstdlib>
#include <string_view>

#include "core/agent_client.h"
#include "system/end_process.h"
#include "system/exe_path.h"
#include "system/posix/mac_places.h"

namespace mirvane {
namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  // getenv gives null for an unset variable, and a string_view must not be built from null.
  return value ? value : "";
}

}  // namespace

Platform realPlatform(ProcessRunner& runner, Clock& clock, AppEventSource& events) {
  return {runner,   clock, events, systemPlaces(executablePath(), environment("HOME"), environment("TMPDIR")),
          Timings{}, kAgentPort, endProcess};
}

}  // namespace mirvane
