#include "core/port_wait.h"

#include <functional>

#include "http/loopback_socket.h"
#include "http/server.h"

namespace mirvane {
namespace {

// Tries until attempt succeeds, once more when bound has passed; the first try
// comes at once. Whether one succeeded.
bool retryWithin(Clock& clock, const PortWait& wait, const std::function<bool()>& attempt) {
  for (auto waited = std::chrono::milliseconds(0); waited < wait.bound; waited += wait.poll) {
    if (attempt()) return true;
    clock.sleep(wait.poll);
  }
  return attempt();
}

}  // namespace

UniqueFd listenWithin(Clock& clock, const PortWait& wait) {
  UniqueFd listener;
  retryWithin(clock, wait, [&] {
    listener = http::listenLoopback(wait.port);
    return static_cast<bool>(listener);
  });
  return listener;
}

std::optional<std::string> waitPortFree(Clock& clock, const PortWait& wait) {
  std::string reason;
  const bool free = retryWithin(clock, wait, [&] {
    if (http::loopbackPortFree(wait.port)) return true;
    reason = http::lastSocketError();
    return false;
  });
  if (free) return std::nullopt;
  return reason;
}

}  // namespace mirvane
