#pragma once
// The agent service on the loopback interface, and the call by which any other
// instance of the program reaches it. "/game" tells the site's page which game the
// user plays; "/open" and "/quit" let the program's own instances ask the agent to
// open its window or to end.
#include <chrono>
#include <string>
#include <string_view>

#include "core/agent_state.h"
#include "core/timings.h"
#include "http/server.h"

namespace mirvane {

// The agent's port in the shipped binary.
inline constexpr unsigned short kAgentPort = 47219;

// The three routes; siteOrigin is the one origin whose pages may read "/game", in the
// form core/site_origin.h gives ("" lets no page read it), port the one the agent
// listens on. The router serves on its server's one io thread: "/game" keeps the
// document it last built without a lock.
http::Router agentRouter(AgentState& state, std::string siteOrigin, unsigned short port);

// Serves the agent routes on an already listening socket, on a thread of its own,
// until stopped.
http::ServerThread serveAgent(int listenFd, AgentState& state, std::string siteOrigin, const Timings& timings);

// Asks the agent on 127.0.0.1:port to act on path ("/open" or "/quit"): true exactly
// when it answered 200 within the time-out.
bool pokeAgent(std::string_view path, unsigned short port, std::chrono::milliseconds timeout);

}  // namespace mirvane
