#include "core/agent.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "core/json.h"
#include "core/version.h"
#include "http/client.h"
#include "text/ascii.h"

namespace mirvane {
namespace {

// The "/game" document: one compact JSON line and a line feed; with detection off
// the key is "" and since is 0, whatever the detector last stored.
std::string gameDocument(const PresenceSnapshot& presence) {
  JsonRecord document;
  document.add("app", appId);
  document.add("key", presence.detectOn ? std::string_view(presence.curGame) : std::string_view());
  document.add("since", presence.detectOn ? presence.gameSince : std::int64_t{0});
  document.add("v", programVersion);
  return document.compact() + "\n";
}

// "/game" is asked far more often than the presence changes, so the document is
// built again only when the presence differs from the one it was last built from.
class GameDocumentCache {
 public:
  const std::string& documentFor(const PresenceSnapshot& presence) {
    if (document_.empty() || presence.detectOn != builtFrom_.detectOn || presence.curGame != builtFrom_.curGame ||
        presence.gameSince != builtFrom_.gameSince) {
      document_ = gameDocument(presence);
      builtFrom_ = presence;
    }
    return document_;
  }

 private:
  PresenceSnapshot builtFrom_;
  std::string document_;
};

// The Host header values that name the agent listening on a port, written once. A
// web page whose own host name was made to resolve to 127.0.0.1 (DNS rebinding)
// reaches the agent same-origin and may send any header without a preflight, but the
// browser still sends the page's host name here.
class AgentHost {
 public:
  explicit AgentHost(unsigned short port) {
    const std::string suffix = ":" + std::to_string(port);
    names_ = {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
  }

  bool namedBy(const http::Request& request) const {
    auto host = request.header("Host");
    return host && std::any_of(names_.begin(), names_.end(),
                               [&](const std::string& name) { return asciiCaseEqual(*host, name); });
  }

 private:
  std::array<std::string, 3> names_;
};

// What the routes need besides the shared state, worked out once when the agent starts.
struct RouteContext {
  RouteContext(std::string origin, unsigned short port) : siteOrigin(std::move(origin)), agentHost(port) {}

  const std::string siteOrigin;
  const AgentHost agentHost;
  GameDocumentCache cache;  // used on the io thread only
};

// Lets the site's pages read the answer, also from a public address, never from a
// cache; the answer differs by Origin, which caches must know.
void cors(const RouteContext& context, http::Response& response) {
  if (!context.siteOrigin.empty()) response.set("Access-Control-Allow-Origin", context.siteOrigin);
  response.set("Access-Control-Allow-Private-Network", "true");
  response.set("Access-Control-Allow-Methods", "GET, OPTIONS");
  response.set("Cache-Control", "no-store");
  response.set("Vary", "Origin");
}

// A page may read "/game" only from the site's origin; a request that carries no
// Origin (a local program, a same-origin read) is let through, but only when it names
// the agent as its Host. Two Origin headers are no browser's and are refused.
bool mayReadGame(const RouteContext& context, const http::Request& request) {
  if (!context.agentHost.namedBy(request)) return false;
  const http::Field* origin = nullptr;
  for (const http::Field& field : request.headers) {
    if (!asciiCaseEqual(field.first, "Origin")) continue;
    if (origin) return false;
    origin = &field;
  }
  return !origin || (!origin->second.empty() && origin->second == context.siteOrigin);
}

void answerGame(const Presence& presence, RouteContext& context, const http::Request& request,
                http::Response& response) {
  if (!mayReadGame(context, request)) {
    response.status = 403;
    return;
  }
  cors(context, response);
  if (request.method == "OPTIONS") {
    response.status = 204;
    return;
  }
  response.set("Content-Type", "application/json");
  response.body = context.cache.documentFor(presence.snapshot());
}

// The test that "/open" and "/quit" apply: a loopback peer, the first "X-Mirvane"
// value exactly "1", and a Host header that names the agent.
bool fromOwnInstance(const RouteContext& context, const http::Request& request) {
  if (!http::isLoopbackPeer(request.remoteHost)) return false;
  if (request.header("X-Mirvane") != "1") return false;
  return context.agentHost.namedBy(request);
}

void answerOpen(AgentState& state, const RouteContext& context, const http::Request& request,
                http::Response& response) {
  if (!fromOwnInstance(context, request)) {
    response.status = 403;
    return;
  }
  state.openReq.push({});  // a full queue drops it; the caller is told "ok" all the same
  response.body = "ok";
}

void answerQuit(AgentState& state, const RouteContext& context, const http::Request& request,
                http::Response& response) {
  if (!fromOwnInstance(context, request)) {
    response.status = 403;
    return;
  }
  response.body = "ok";
  // Queued only once the answer is out: the quit consumer ends the process at once.
  response.then = [&state] { state.quitReq.push({}); };
}

}  // namespace

http::Router agentRouter(AgentState& state, std::string siteOrigin, unsigned short port) {
  http::Router router;
  auto context = std::make_shared<RouteContext>(std::move(siteOrigin), port);
  router.exact.push_back({"/game", {[&state, context](auto& request, auto& response) {
                                      answerGame(state.presence, *context, request, response);
                                    }}});
  router.exact.push_back({"/open", {[&state, context](auto& request, auto& response) {
                                      answerOpen(state, *context, request, response);
                                    }}});
  router.exact.push_back({"/quit", {[&state, context](auto& request, auto& response) {
                                      answerQuit(state, *context, request, response);
                                    }}});
  return router;
}

http::ServerThread serveAgent(int listenFd, AgentState& state, std::string siteOrigin, const Timings& timings) {
  return http::ServerThread(listenFd, agentRouter(state, std::move(siteOrigin), http::boundPort(listenFd)),
                            {timings.agentReadTimeout, timings.agentWriteTimeout});
}

bool pokeAgent(std::string_view path, unsigned short port, std::chrono::milliseconds timeout) {
  return http::loopbackGet(port, path, {{"X-Mirvane", "1"}}, timeout) == 200u;
}

}  // namespace mirvane
