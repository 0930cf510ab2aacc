#pragma once
// Taking the agent's port while a copy that was asked to quit may still hold it: the
// system frees it a moment after that copy has ended, and until then an exclusive
// listener cannot have it.
#include <chrono>
#include <optional>
#include <string>

#include "core/clock.h"
#include "http/unique_fd.h"

namespace mirvane {

struct PortWait {
  unsigned short port;
  std::chrono::milliseconds bound;  // the longest wait
  std::chrono::milliseconds poll;   // the pause between tries
};

// Listens on 127.0.0.1:port, trying again after every poll until bound has passed.
// None when the port stayed taken.
UniqueFd listenWithin(Clock& clock, const PortWait& wait);

// Waits in the same way until 127.0.0.1:port could be listened on. None once it
// could; else the system's words for why not.
std::optional<std::string> waitPortFree(Clock& clock, const PortWait& wait);

}  // namespace mirvane
