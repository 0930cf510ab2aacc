#include "system/real_platform.h"

#include <cstdlib>
#include <string_view>

#include "core/agent.h"
#include "system/exe_path.h"

namespace mirvane {
namespace {

std::string_view environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

Platform realPlatform(ProcessRunner& runner, Clock& clock, AppEventSource& events) {
  return {runner,   clock, events, systemPlaces(executablePath(), environment("HOME"), environment("TMPDIR")),
          Timings{}, kAgentPort, [] { std::_Exit(0); }};
}

}  // namespace mirvane
