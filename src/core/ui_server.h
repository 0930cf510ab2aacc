#pragma once
// The wizard's loopback web server: the page's files from the compiled-in store, and a
// three-route JSON API behind a random token. The caller decides what the info
// document holds and what the actions do; the server authorises, decodes, writes
// and dispatches.
#include <boost/json/object.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/job.h"
#include "core/options.h"
#include "http/server.h"

namespace mirvane {

struct UiServer {
  std::string token;  // the secret: 32 random lower-case hex digits; required
  std::shared_ptr<Job> job;                   // reported by /api/status; required
  std::function<boost::json::object()> info;  // the /api/info document; required
  std::function<void()> touch;                // the heartbeat; optional
  std::function<void(const std::string& action, const Options& opts)> act;  // required
};

// A wizard UI server that runs, or why it does not.
struct RunningUi {
  std::string address{};    // http://127.0.0.1:<port>/?t=<token>, or "" on failure
  unsigned short port = 0;  // the port it listens on, or 0 on failure
  std::string error{};      // why listening failed, or ""
  // Serves until stopped or destroyed, then closes its listening socket and has
  // waited for every action it started; none on failure.
  std::unique_ptr<http::ServerThread> serving{};
};

// Listens on an ephemeral loopback port and serves on a thread of its own. The
// server keeps the record alive.
RunningUi startUi(const std::shared_ptr<UiServer>& server, std::chrono::milliseconds readTimeout);

// The API's request check: a loopback peer and the token as the first t value of the
// query. The routes call the heartbeat for every request that passes it.
bool authorized(const UiServer& server, const http::Request& request);

}  // namespace mirvane
