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

// Lets any web page read the answer, also from a private-network address, never
// from a cache.
void cors(http::Response& response);

// The "/game" document: one compact JSON line and a line feed; with detection off
// the key is "" and since is 0, whatever the detector last stored.
std::string gameDocument(const PresenceSnapshot& presence);

// Whether the Host header names the agent listening on port itself. A web page whose
// own host name was made to resolve to 127.0.0.1 (DNS rebinding) reaches the agent
// same-origin and may send any header without a preflight, but the browser still
// sends the page's host name here.
bool namesAgent(std::string_view host, unsigned short port);

// The test that "/open" and "/quit" apply: a loopback peer, the first "X-Mirvane"
// value exactly "1", and a Host header that names the agent on port.
bool fromOwnInstance(const http::Request& request, unsigned short port);

// The three routes; port is the one the agent listens on. The router serves on its
// server's one io thread: "/game" keeps the document it last built without a lock.
http::Router agentRouter(AgentState& state, unsigned short port);

// Serves the agent routes on an already listening socket, on a thread of its own,
// until stopped.
http::ServerThread serveAgent(int listenFd, AgentState& state, const Timings& timings);

// Asks the agent on 127.0.0.1:port to act on path ("/open" or "/quit"): true exactly
// when it answered 200 within the time-out.
bool pokeAgent(std::string_view path, unsigned short port, std::chrono::milliseconds timeout);

}  // namespace mirvane
