#include "core/agent.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/json.h"
#include "core/version.h"
#include "http/client.h"
#include "text/ascii.h"

namespace mirvane {
namespace {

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

void answerGame(const Presence& presence, GameDocumentCache& cache, const http::Request& request,
                http::Response& response) {
  cors(response);
  if (request.method == "OPTIONS") {
    response.status = 204;
    return;
  }
  response.set("Content-Type", "application/json");
  response.body = cache.documentFor(presence.snapshot());
}

void answerOpen(AgentState& state, unsigned short port, const http::Request& request, http::Response& response) {
  if (!fromOwnInstance(request, port)) {
    response.status = 403;
    return;
  }
  state.openReq.push({});  // a full queue drops it; the caller is told "ok" all the same
  response.body = "ok";
}

void answerQuit(AgentState& state, unsigned short port, const http::Request& request, http::Response& response) {
  if (!fromOwnInstance(request, port)) {
    response.status = 403;
    return;
  }
  response.body = "ok";
  // Queued only once the answer is out: the quit consumer ends the process at once.
  response.then = [&state] { state.quitReq.push({}); };
}

}  // namespace

void cors(http::Response& response) {
  response.set("Access-Control-Allow-Origin", "*");
  response.set("Access-Control-Allow-Private-Network", "true");
  response.set("Access-Control-Allow-Methods", "GET, OPTIONS");
  response.set("Cache-Control", "no-store");
}

std::string gameDocument(const PresenceSnapshot& presence) {
  JsonRecord document;
  document.add("app", appId);
  document.add("key", presence.detectOn ? std::string_view(presence.curGame) : std::string_view());
  document.add("since", presence.detectOn ? presence.gameSince : std::int64_t{0});
  document.add("v", programVersion);
  return document.compact() + "\n";
}

bool namesAgent(std::string_view host, unsigned short port) {
  const std::string suffix = ":" + std::to_string(port);
  const std::array<std::string, 3> names = {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return asciiCaseEqual(host, name); });
}

bool fromOwnInstance(const http::Request& request, unsigned short port) {
  if (!http::isLoopbackPeer(request.remoteHost)) return false;
  if (request.header("X-Mirvane") != "1") return false;
  auto host = request.header("Host");
  return host && namesAgent(*host, port);
}

http::Router agentRouter(AgentState& state, unsigned short port) {
  http::Router router;
  auto cache = std::make_shared<GameDocumentCache>();
  router.exact.push_back({"/game", {[&state, cache](auto& request, auto& response) {
                                      answerGame(state.presence, *cache, request, response);
                                    }}});
  router.exact.push_back({"/open", {[&state, port](auto& request, auto& response) {
                                      answerOpen(state, port, request, response);
                                    }}});
  router.exact.push_back({"/quit", {[&state, port](auto& request, auto& response) {
                                      answerQuit(state, port, request, response);
                                    }}});
  return router;
}

http::ServerThread serveAgent(int listenFd, AgentState& state, const Timings& timings) {
  return http::ServerThread(listenFd, agentRouter(state, http::boundPort(listenFd)),
                            {timings.agentReadTimeout, timings.agentWriteTimeout});
}

bool pokeAgent(std::string_view path, unsigned short port, std::chrono::milliseconds timeout) {
  return http::loopbackGet(port, path, {{"X-Mirvane", "1"}}, timeout) == 200u;
}

}  // namespace mirvane
