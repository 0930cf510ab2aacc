#pragma once
// The agent service on the loopback interface. "/game" tells the site's page which
// game the user plays; "/open" and "/quit" let the program's own instances
// (core/agent_client.h) ask the agent to open its window or to end.
#include <string>

#include "core/agent_state.h"
#include "core/site.h"
#include "core/timings.h"
#include "http/server.h"
#include "http/unique_fd.h"

namespace mirvane {

// The three routes; the site's origin is the one whose pages may read "/game" (none,
// when the site has no origin a browser could send), port the one the agent listens
// on. The router serves on its server's one io thread: "/game" keeps the document it
// last built without a lock.
http::Router agentRouter(AgentState& state, const Site& site, unsigned short port);

// Serves the agent routes on an already listening socket, which the server then owns,
// on a thread of its own, until stopped.
http::ServerThread serveAgent(UniqueFd listener, AgentState& state, const Site& site, const Timings& timings);

}  // namespace mirvane
