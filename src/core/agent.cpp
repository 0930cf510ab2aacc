#include "core/agent.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/version.h"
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

// The headers that let the site's pages read the answer, also from a public address,
// never from a cache; the answer differs by Origin, which caches must know. Then
// extra ones.
std::vector<http::Field> cors(const std::string& siteOrigin, std::initializer_list<http::Field> extra = {}) {
  std::vector<http::Field> fields;
  if (!siteOrigin.empty()) fields.emplace_back("Access-Control-Allow-Origin", siteOrigin);
  fields.emplace_back("Access-Control-Allow-Private-Network", "true");
  fields.emplace_back("Access-Control-Allow-Methods", "GET, OPTIONS");
  fields.emplace_back("Cache-Control", "no-store");
  fields.emplace_back("Vary", "Origin");
  fields.insert(fields.end(), extra);
  return fields;
}

// What the routes need besides the shared state, worked out once when the agent
// starts: "/game" is asked many times a minute, and its answers differ only in body.
struct RouteContext {
  RouteContext(const std::string& origin, unsigned short port)
      : siteOrigin(origin),
        agentHost(port),
        preflight(cors(origin)),
        document(cors(origin, {{"Content-Type", "application/json"}})) {}

  const std::string siteOrigin;
  const AgentHost agentHost;
  const http::HeaderBlock preflight;  // the answer to OPTIONS
  const http::HeaderBlock document;   // the answer to any other method
  GameDocumentCache cache;            // used on the io thread only
};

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
  if (request.method == "OPTIONS") {
    response.status = 204;
    response.block = &context.preflight;
    return;
  }
  response.block = &context.document;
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
  // Queued only once the answer is out and every connection closed: the quit consumer
  // ends the process at once, and the next copy listens on the port.
  response.last = true;
  response.then = [&state] { state.quitReq.push({}); };
}

}  // namespace

http::Router agentRouter(AgentState& state, const Site& site, unsigned short port) {
  http::Router router;
  auto context = std::make_shared<RouteContext>(site.origin(), port);
  router.exact.push_back({"/game", {.handler = [&state, context](auto& request, auto& response) {
                                      answerGame(state.presence, *context, request, response);
                                    }}});
  router.exact.push_back({"/open", {.handler = [&state, context](auto& request, auto& response) {
                                      answerOpen(state, *context, request, response);
                                    }}});
  router.exact.push_back({"/quit", {.handler = [&state, context](auto& request, auto& response) {
                                      answerQuit(state, *context, request, response);
                                    }}});
  return router;
}

http::ServerThread serveAgent(UniqueFd listener, AgentState& state, const Site& site, const Timings& timings) {
  const unsigned short port = http::boundPort(listener.get());
  return http::ServerThread(std::move(listener), agentRouter(state, site, port),
                            {timings.agentReadTimeout, timings.agentWriteTimeout});
}

}  // namespace mirvane
