#pragma once
// The one small HTTP/1.1 server of the program, shared by the agent and the wizard:
// an already listening socket, one coroutine per connection on a single io thread,
// exact-path routing for any method, HEAD answered like GET without a body,
// keep-alive, a read time-out covering the whole request, an optional write
// time-out, and the standard 404 reply. Beast stays inside the .cpp files of http/.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/message.h"

namespace mirvane::http {

using Handler = std::function<void(const Request&, Response&)>;

struct Route {
  Handler handler;
  // Handlers that run an outside program or wait must not hold up the io thread:
  // they run on a thread of their own while the connection waits.
  bool mayBlock = false;
  std::size_t bodyLimit = 0;  // bytes of the body kept; the rest is read and dropped
};

struct Router {
  std::vector<std::pair<std::string, Route>> exact;  // matched on the path alone

  // The route of exactly this path, or null: the path gets the standard 404.
  const Route* find(std::string_view path) const;
};

struct ServerOptions {
  std::chrono::milliseconds readTimeout;
  std::optional<std::chrono::milliseconds> writeTimeout;
};

// Listens on 127.0.0.1:port (0 for an ephemeral port) with SO_REUSEADDR; the socket
// is not inherited by started programs. Returns the socket, or -1.
int listenLoopback(unsigned short port);
// Whether 127.0.0.1:port could be listened on now: it is bound for a moment, never
// listened on, so nobody who looks for a listener there finds one.
bool loopbackPortFree(unsigned short port);
// The port a listening socket is bound to; 0 when it cannot be told.
unsigned short boundPort(int listenFd);

// Serves the listening socket on the calling thread until accepting fails for good
// (running out of descriptors is waited out); the socket is never closed here.
void serve(int listenFd, Router router, ServerOptions options);

}  // namespace mirvane::http
