#pragma once
// The one small HTTP/1.1 server of the program, shared by the agent and the wizard:
// an already listening socket, one coroutine per connection on a single io thread,
// exact-path routing for any method, HEAD answered like GET without a body,
// keep-alive, a read time-out covering the whole request, an optional write
// time-out, the standard 404 reply, and a last answer after which every connection
// ends with a reset. Beast stays inside the .cpp files of http/.
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "http/router.h"
#include "http/unique_fd.h"

namespace mirvane::http {

struct ServerOptions {
  std::chrono::milliseconds readTimeout;
  std::optional<std::chrono::milliseconds> writeTimeout;
};

// Listens on 127.0.0.1:port (0 for an ephemeral port) with SO_REUSEADDR; the socket
// is not inherited by started programs. None when the port cannot be listened on.
UniqueFd listenLoopback(unsigned short port);
// Whether 127.0.0.1:port could be listened on now: it is bound for a moment, never
// listened on, so nobody who looks for a listener there finds one.
bool loopbackPortFree(unsigned short port);
// The port a listening socket is bound to; 0 when it cannot be told.
unsigned short boundPort(int listenFd);

struct Server;  // the io context and the routes, inside server.cpp

// Serves the listening socket on a thread of its own until stopped, or until
// accepting fails for good (running out of descriptors is waited out). The socket is
// the server's: it closes when the server stops. The shipped program never stops its
// servers: it ends at once, whatever runs. Tests do, so that nothing they started
// runs on against what they destroyed.
class ServerThread {
 public:
  ServerThread(UniqueFd listener, Router router, ServerOptions options);
  ServerThread(ServerThread&&) = default;
  ServerThread& operator=(ServerThread&&) = delete;
  ~ServerThread() { stop(); }

  // Stops the io context, waits for its thread and for every thread it started (a
  // handler that may block, a follow-up that may block), and closes every connection
  // and the listening socket.
  void stop();

 private:
  std::shared_ptr<Server> server_;
  std::thread thread_;
};

}  // namespace mirvane::http
