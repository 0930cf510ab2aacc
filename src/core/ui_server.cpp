#include "core/ui_server.h"

#include <boost/url/params_encoded_view.hpp>
#include <boost/url/parse_query.hpp>

#include "core/do_request.h"
#include "core/json_sorted.h"
#include "core/mime.h"
#include "core/ui_files.h"
#include "http/loopback_socket.h"

namespace mirvane {
namespace {

constexpr std::size_t kActionBodyLimit = 4096;

using Server = std::shared_ptr<UiServer>;

// The token a request carries: the first value of the query parameter t, decoded;
// "" when there is none or the query does not parse.
std::string tokenOfQuery(std::string_view query) {
  auto parsed = boost::urls::parse_query(query);
  if (!parsed) return "";
  // As in a form, "+" stands for a space.
  const boost::urls::encoding_opts form(true);
  for (auto param : *parsed)
    if (param.key.decode(form) == "t") return param.value.decode(form);
  return "";
}

// The token is a secret: the time taken must not tell how many leading bytes of a
// guess were right.
bool sameSecret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return difference == 0;
}

// Every request that passes the check is a sign of life of the page.
void touch(const UiServer& server) {
  if (server.touch) server.touch();
}

void forbid(http::Response& response) {
  response.status = 403;
  response.body.clear();
}

http::Route infoRoute(const Server& server) {
  auto handler = [server](const http::Request& request, http::Response& response) {
    if (!authorized(*server, request)) return forbid(response);
    touch(*server);
    response.set("Content-Type", "application/json");
    response.body = jsonSorted(server->info()) + "\n";
  };
  // The info document asks the system for its language, which may run a program.
  return {.handler = handler, .mayBlock = true};
}

http::Route statusRoute(const Server& server) {
  auto handler = [server](const http::Request& request, http::Response& response) {
    if (!authorized(*server, request)) return forbid(response);
    touch(*server);
    response.set("Content-Type", "application/json");
    response.body = server->job->status();
  };
  return {.handler = handler};
}

http::Route doRoute(const Server& server) {
  auto handler = [server](const http::Request& request, http::Response& response) {
    if (!authorized(*server, request)) return forbid(response);
    // A request with the wrong method still counts as a sign of life.
    touch(*server);
    if (request.method != "POST") return forbid(response);
    DoRequest decoded = decodeDoRequest(request.body, request.bodyCut);
    response.set("Content-Type", "text/plain; charset=utf-8");
    response.body = R"({"ok":1})";
    // Actions may take as long as they like; the page follows them through the
    // status route.
    response.then = [server, decoded] { server->act(decoded.action, decoded.opts); };
    response.thenMayBlock = true;
  };
  return {.handler = handler, .bodyLimit = kActionBodyLimit};
}

http::Route fileRoute(const UiFile& file) {
  auto handler = [&file](const http::Request&, http::Response& response) {
    response.set("Content-Type", contentType(file.name));
    response.body = file.data;
  };
  return {.handler = handler};
}

http::Router buildRouter(const Server& server) {
  http::Router router;
  router.exact.emplace_back("/api/info", infoRoute(server));
  router.exact.emplace_back("/api/status", statusRoute(server));
  router.exact.emplace_back("/api/do", doRoute(server));
  // The page's files are few and fixed, so each gets an exact route and every other
  // path meets the server's standard 404.
  for (const UiFile& file : uiFiles()) {
    router.exact.emplace_back("/" + std::string(file.name), fileRoute(file));
    if (file.name == "index.html") router.exact.emplace_back("/", fileRoute(file));
  }
  return router;
}

}  // namespace

bool authorized(const UiServer& server, const http::Request& request) {
  if (!http::isLoopbackPeer(request.remoteHost)) return false;
  return !server.token.empty() && sameSecret(tokenOfQuery(request.query), server.token);
}

RunningUi startUi(const std::shared_ptr<UiServer>& server, std::chrono::milliseconds readTimeout) {
  UniqueFd listener = http::listenLoopback(0);
  if (!listener) return {.error = std::string("listen 127.0.0.1:0: ") + http::lastSocketError()};
  const unsigned short port = http::boundPort(listener.get());
  return {.address = "http://127.0.0.1:" + std::to_string(port) + "/?t=" + server->token,
          .port = port,
          .serving = std::make_unique<http::ServerThread>(std::move(listener), buildRouter(server),
                                                          http::ServerOptions{readTimeout, std::nullopt})};
}

}  // namespace mirvane
