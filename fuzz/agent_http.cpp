// Raw bytes as one connection to the agent's routes. The routes are made for port
// 47219 while serving an ephemeral one, so that inputs naming the agent's usual Host
// reach "/open" and "/quit" past their checks, and inputs with the site's Origin reach
// "/game" past its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/agent.h"
#include "core/agent_client.h"
#include "raw_exchange.h"

namespace {

unsigned short startAgent() {
  static mirvane::AgentState state;
  mirvane::UniqueFd listener = mirvane::http::listenLoopback(0);
  if (!listener) std::abort();
  const unsigned short port = mirvane::http::boundPort(listener.get());
  // Serves for the rest of the run.
  static mirvane::http::ServerThread server(
      std::move(listener), mirvane::agentRouter(state, *mirvane::Site::parse("https://mirvane.example"), mirvane::kAgentPort),
      {std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)});
  return port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const unsigned short port = startAgent();
  mirvane::fuzz::rawExchange(port, {reinterpret_cast<const char*>(data), size});
  return 0;
}
