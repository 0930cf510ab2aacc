/*
 * Sends one loopback GET with the "X-Mirvane: 1" header, without which "/open" and "/quit" answer
 * 403.
 */
#include "core/agent_client.h"

#include "http/client.h"

namespace mirvane {

bool pokeAgent(std::string_view path, unsigned short port, std::chrono::milliseconds timeout) {
  return http::loopbackGet(port, path, {{"X-Mirvane", "1"}}, timeout) == 200u;
}

}  // namespace mirvane
