// The agent service over real loopback sockets, and the client call that reaches it.
#include "core/agent.h"
#include "core/agent_client.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/site.h"
#include "core/version.h"
#include "support/eventually.h"
#include "support/loopback.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using test::RawConnection;
using test::RunningServer;
using test::WireReply;
using HeaderSet = std::set<std::pair<std::string, std::string>>;

// The "/game" document of a presence, as the page reads it.
std::string gameDocument(std::string_view key, std::int64_t since) {
  // Spelled out by hand, trailing newline included, so that a change in the order or spacing of
  // the agent's JSON shows up as a failure.
  return R"({"app":"mirvane-desktop","key":")" + std::string(key) + R"(","since":)" + std::to_string(since) +
         R"(,"v":")" + std::string(programVersion) + "\"}\n";
}

// Constants of one file are built from top to bottom: kSite has to stand above kSiteOrigin, and
// that above kCors, which copies it.
const std::string kOffDocument = gameDocument("", 0);
const Site kSite = *Site::parse("https://mirvane.example");
const std::string kSiteOrigin = kSite.origin();
// The complete header set of a refusal. Comparing whole sets also proves that no CORS header comes
// with the 403.
const HeaderSet kRefused = {{"content-length", "0"}};

// As a set, the headers compare without regard to their order; one sent twice with the same value
// counts once.
HeaderSet headerSet(const WireReply& reply) { return {reply.headers.begin(), reply.headers.end()}; }

// The elements are name and value pairs, so adding a name that is already there with another value
// keeps both instead of replacing the first.
HeaderSet with(HeaderSet set, HeaderSet more) {
  set.insert(more.begin(), more.end());
  return set;
}

// The headers that let a page of the site read "/game"; without a site origin no page
// may read it, and the answer names none.
HeaderSet corsFor(const std::string& origin) {
  // The private-network header is what a browser asks for before a public page may reach a
  // loopback address. Vary is there because the request's Origin decides between the document and
  // a 403.
  HeaderSet cors = {{"access-control-allow-private-network", "true"},
                    {"access-control-allow-methods", "GET, OPTIONS"},
                    {"cache-control", "no-store"},
                    {"vary", "Origin"}};
  if (!origin.empty()) cors.insert({"access-control-allow-origin", origin});
  return cors;
}

const HeaderSet kCors = corsFor(kSiteOrigin);

// Gives each test a fresh agent and state. Requests are written as raw text, so a test controls
// every header line, malformed ones included.
class Agent : public testing::Test {
 protected:
  // The port has to be the one the server really got: the agent refuses a Host that names another.
  std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }

  // A request as the program's own instances send it, with extra header lines.
  std::string request(std::string_view method, std::string_view path, std::string_view headers = "X-Mirvane: 1\r\n") {
    // Each extra header line brings its own line end. An empty `headers` leaves just the blank
    // line that closes the request, and drops X-Mirvane as well.
    return std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: " + host() + "\r\n" +
           std::string(headers) + "\r\n";
  }

  WireReply send(std::string_view method, std::string_view path, std::string_view headers = "X-Mirvane: 1\r\n") {
    // The answer to HEAD announces the length of a body that never follows, so exchange is told
    // not to expect one.
    return test::exchange(server.port(), request(method, path, headers), method == "HEAD");
  }

  // Set before the server's thread starts, which reads them.
  static Timings shortTimings() {
    Timings timings;
    timings.agentReadTimeout = timings.agentWriteTimeout = 2s;
    return timings;
  }

  Timings timings = shortTimings();
  AgentState state;
  // Declared last on purpose: the server starts once timings and state exist, and is destroyed
  // before them, as its lambda refers to both.
  RunningServer server{[this](UniqueFd listener) { return serveAgent(std::move(listener), state, kSite, timings); }};
};

// The method list mixes known and made-up names to show that only OPTIONS is treated apart. The
// query shows that the route is found by the path alone.
TEST_F(Agent, GameAnswersEveryMethodButOptionsWithTheDocument) {
  for (const char* method : {"GET", "POST", "HEAD", "PUT", "FOO", "M-SEARCH"}) {
    WireReply reply = send(method, "/game?x=1", "");
    EXPECT_EQ(reply.status, 200u) << method;
    // The document without its version takes 52 bytes, newline included, so 57 holds only while
    // programVersion has five characters. No Origin was sent, yet kCors names the site's: the
    // header is not an echo of the request.
    EXPECT_EQ(headerSet(reply), with(kCors, {{"content-type", "application/json"}, {"content-length", "57"}}))
        << method;
    EXPECT_EQ(reply.body, std::string(method) == "HEAD" ? "" : kOffDocument) << method;
  }
}

TEST_F(Agent, GamePreflightGets204WithCorsOnly) {
  WireReply reply = send("OPTIONS", "/game", "Origin: https://mirvane.example\r\nAccess-Control-Request-Method: GET\r\n");
  EXPECT_EQ(reply.status, 204u);
  // Equal sets mean that neither a content type nor a content length comes with the 204.
  EXPECT_EQ(headerSet(reply), kCors);
  EXPECT_EQ(reply.body, "");
}

TEST_F(Agent, GameReportsThePresenceOnlyWhileDetectionIsOn) {
  state.presence.update("terraria", 1700000000);
  EXPECT_EQ(send("GET", "/game").body, gameDocument("terraria", 1700000000));
  // Each change shows at once, though the document is built only when it changes.
  state.presence.update("", 1700000100);
  EXPECT_EQ(send("GET", "/game").body, gameDocument("", 1700000100));
  // Switching detection off must hide the time too: the last update left since at 1700000100, and
  // the answer goes back to 0.
  state.presence.setDetectOn(false);
  WireReply off = send("GET", "/game");
  EXPECT_EQ(off.body, kOffDocument);
  EXPECT_EQ(off.body.size(), 57u);
}

TEST_F(Agent, GameNeedsNeitherTheHeaderNorALoopbackPeer) {
  RawConnection foreign(server.port(), "127.0.0.2");
  foreign.send(request("GET", "/game", ""));
  EXPECT_EQ(foreign.read().status, 200u);
}

// Each site address against the Origin headers that a page of the site, a page of
// another site and no browser at all would send: only the site's own origin, or no
// Origin, reads "/game", with the preflight decided the same way.
TEST(AgentOrigin, GameAnswersOnlyTheSitesOrigin) {
  // `origins` holds complete header lines, none, one or two of them, and goes into the request
  // unchanged. One literal below is split after \xBC because the "c" that follows would otherwise
  // be read as a further hex digit.
  struct Case { const char* origins; bool read; };
  struct SiteCases { const char* address; std::vector<Case> cases; } sites[] = {
      {"https://mirvane.example",
       {
           {"", true},
           {"Origin: https://mirvane.example\r\n", true},
           {"origin: https://mirvane.example\r\n", true},
           {"Origin: https://mirvane.example:443\r\n", false},
           {"Origin: https://mirvane.example:8443\r\n", false},
           {"Origin: http://mirvane.example\r\n", false},
           {"Origin: https://www.mirvane.example\r\n", false},
           {"Origin: https://mirvane.example.evil.test\r\n", false},
           {"Origin: https://mirvane.exampl\r\n", false},
           {"Origin: https://mirvane.example/\r\n", false},
           {"Origin: HTTPS://MIRVANE.EXAMPLE\r\n", false},
           {"Origin: null\r\n", false},
           {"Origin:\r\n", false},
           {"Origin: https://mirvane.example\r\nOrigin: https://mirvane.example\r\n", false},
           {"Origin: https://mirvane.example\r\nOrigin: null\r\n", false},
           {"Origin: null\r\nOrigin: https://mirvane.example\r\n", false},
       }},
      // Written with an upper-case host and the default port, the site still has the
      // origin a browser writes.
      {"https://Mirvane.EXAMPLE:443/app",
       {
           {"", true},
           {"Origin: https://mirvane.example\r\n", true},
           {"Origin: https://Mirvane.EXAMPLE:443\r\n", false},
       }},
      {"http://127.0.0.1:8080",
       {
           {"Origin: http://127.0.0.1:8080\r\n", true},
           {"Origin: http://127.0.0.1\r\n", false},
           {"Origin: http://127.0.0.1:47219\r\n", false},
           {"Origin: http://localhost:8080\r\n", false},
           {"Origin: https://127.0.0.1:8080\r\n", false},
       }},
      {"http://[::1]:8080",
       {
           {"Origin: http://[::1]:8080\r\n", true},
           {"Origin: http://::1:8080\r\n", false},
       }},
      // A host that is not plain ASCII: its browser form is not derived, so no page
      // reads "/game", not even the one on the host's A-label.
      {"https://b%C3%BCcher.example",
       {
           {"", true},
           {"Origin: https://xn--bcher-kva.example\r\n", false},
           {"Origin: https://b\xC3\xBC" "cher.example\r\n", false},
           {"Origin: https://b%C3%BC" "cher.example\r\n", false},
           {"Origin: null\r\n", false},
           {"Origin:\r\n", false},
       }},
  };
  Timings timings;
  timings.agentReadTimeout = timings.agentWriteTimeout = 2s;
  for (const SiteCases& site : sites) {
    AgentState state;
    const Site parsed = *Site::parse(site.address);
    // Where this is empty, corsFor leaves out the allow-origin header, while a request without an
    // Origin is still answered.
    const std::string origin = parsed.origin();
    // The lambda captures by reference, so state and parsed are declared before the server and
    // outlive it in each round.
    RunningServer server{[&](UniqueFd listener) { return serveAgent(std::move(listener), state, parsed, timings); }};
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    for (const Case& c : site.cases) {
      // Both methods run on every case, so a preflight cannot admit an origin that GET then
      // refuses, or the other way round.
      for (const char* method : {"GET", "OPTIONS"}) {
        const std::string label = std::string(site.address) + " " + method + " [" + c.origins + "]";
        WireReply reply = test::exchange(
            server.port(), std::string(method) + " /game HTTP/1.1\r\n" + host + c.origins + "\r\n");
        // A refusal looks the same for both methods: status 403, no body and nothing but the zero
        // length in the headers.
        if (!c.read) {
          EXPECT_EQ(reply.status, 403u) << label;
          EXPECT_EQ(headerSet(reply), kRefused) << label;
          EXPECT_EQ(reply.body, "") << label;
        } else if (std::string_view(method) == "OPTIONS") {
          EXPECT_EQ(reply.status, 204u) << label;
          EXPECT_EQ(headerSet(reply), corsFor(origin)) << label;
        } else {
          EXPECT_EQ(reply.status, 200u) << label;
          EXPECT_EQ(headerSet(reply),
                    with(corsFor(origin), {{"content-type", "application/json"}, {"content-length", "57"}}))
              << label;
          EXPECT_EQ(reply.body, kOffDocument) << label;
        }
      }
    }
  }
}

// Near misses of the real routes: a trailing slash, other letter case, a longer name. The default
// X-Mirvane header is sent, so a 404 can only come from the path, and the queues must stay empty
// even for "/Open" and "/quit/".
TEST_F(Agent, OtherPathsGetTheStandard404) {
  for (const char* path : {"/game/", "/", "/GAME", "/Open", "/quit/", "/games"}) {
    WireReply reply = send("GET", path);
    EXPECT_EQ(reply.status, 404u) << path;
    EXPECT_EQ(reply.body, "404 page not found\n") << path;
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8") << path;
    EXPECT_EQ(state.openReq.size() + state.quitReq.size(), 0u) << path;
  }
}

TEST_F(Agent, OpenNeedsTheHeaderValueExactlyOne) {
  // The header's name matches in any case, its value only as a whole: "11" is there to catch a
  // prefix compare. Of two such headers the first decides, so 1 then 2 passes and 2 then 1 does
  // not.
  struct Case { const char* headers; bool accepted; } cases[] = {
      {"X-Mirvane: 1\r\n", true},
      {"x-mirvane: 1\r\n", true},
      {"X-MIRVANE: 1\r\n", true},
      {"X-Mirvane: 1\r\nX-Mirvane: 2\r\n", true},
      {"", false},
      {"X-Mirvane: 2\r\n", false},
      {"X-Mirvane: 11\r\n", false},
      {"X-Mirvane:\r\n", false},
      {"X-Mirvane: 2\r\nX-Mirvane: 1\r\n", false},
      {"X-Mirvane-Other: 1\r\n", false},
  };
  for (const auto& c : cases) {
    // The queue holds four items at most, and a full one drops new items silently. It is emptied
    // after each case, so a missing item here always means a refusal.
    std::size_t before = state.openReq.size();
    WireReply reply = send("GET", "/open", c.headers);
    if (c.accepted) {
      EXPECT_EQ(reply.status, 200u) << c.headers;
      EXPECT_EQ(headerSet(reply), HeaderSet({{"content-type", "text/plain; charset=utf-8"}, {"content-length", "2"}}))
          << c.headers;
      EXPECT_EQ(reply.body, "ok");
      EXPECT_EQ(state.openReq.size(), before + 1) << c.headers;
    } else {
      EXPECT_EQ(reply.status, 403u) << c.headers;
      EXPECT_EQ(headerSet(reply), HeaderSet({{"content-length", "0"}})) << c.headers;
      EXPECT_EQ(state.openReq.size(), before) << c.headers;
    }
    while (state.openReq.size() > 0) state.openReq.pop();
  }
}

TEST_F(Agent, OpenAndQuitAcceptAnyMethodButRefuseThePreflight) {
  EXPECT_EQ(send("POST", "/open").status, 200u);
  EXPECT_EQ(send("FOO", "/quit").status, 200u);
  // The headers given replace the default ones, so X-Mirvane itself is absent, as in a browser's
  // preflight. A page of another origin needs that preflight to succeed before it may send a
  // custom header, so the 403 keeps it from ever sending the real request.
  EXPECT_EQ(send("OPTIONS", "/open", "Access-Control-Request-Headers: x-mirvane\r\n").status, 403u);
  EXPECT_EQ(send("OPTIONS", "/quit", "Access-Control-Request-Headers: x-mirvane\r\n").status, 403u);
  EXPECT_EQ(state.openReq.size(), 1u);
  EXPECT_EQ(state.quitReq.size(), 1u);
}

// Six rounds overfill both queues, which hold four open items and one quit item. An "ok" therefore
// tells the client that its request was accepted, not that a new item was queued.
TEST_F(Agent, FullQueuesDropNewItemsButStillAnswerOk) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(send("GET", "/open").body, "ok");
    EXPECT_EQ(send("GET", "/quit").body, "ok");
  }
  EXPECT_EQ(state.openReq.size(), 4u);
  EXPECT_EQ(state.quitReq.size(), 1u);
}

// A page whose host name was made to resolve to 127.0.0.1 sends its own name: it
// reads nothing and moves nothing, whatever its Origin.
TEST_F(Agent, EveryRouteRefusesAHostOtherThanTheAgent) {
  const std::string port = std::to_string(server.port());
  // The port must be present and match as a whole: one case leaves it out, one puts a 1 before it
  // and one adds text behind it.
  struct Case { std::string host; bool accepted; } cases[] = {
      {"127.0.0.1:" + port, true},
      {"localhost:" + port, true},
      {"LocalHost:" + port, true},
      {"[::1]:" + port, true},
      {"rebound.example:" + port, false},
      {"127.0.0.1", false},
      {"127.0.0.1:1" + port, false},
      {"127.0.0.1:" + port + ".evil", false},
      {"", false},
  };
  // An accepted host queues two open items, one for each origin, which are drained before the next
  // host. The quit queue stays full after the first, which does not change the answer.
  for (const auto& c : cases) {
    for (const char* path : {"/game", "/open", "/quit"}) {
      for (const char* origin : {"", "Origin: https://mirvane.example\r\n"}) {
        std::string raw = "GET " + std::string(path) + " HTTP/1.1\r\nHost: " + c.host + "\r\nX-Mirvane: 1\r\n" +
                          origin + "\r\n";
        WireReply reply = test::exchange(server.port(), raw);
        EXPECT_EQ(reply.status, c.accepted ? 200u : 403u) << path << " " << c.host << " " << origin;
        if (!c.accepted) {
          EXPECT_EQ(headerSet(reply), kRefused) << path << " " << c.host;
        }
      }
    }
    while (state.openReq.size() > 0) state.openReq.pop();
  }
  // HTTP/1.0 may leave the Host header out altogether.
  for (const char* path : {"/game", "/open", "/quit"}) {
    std::string raw = "GET " + std::string(path) + " HTTP/1.0\r\nX-Mirvane: 1\r\n\r\n";
    EXPECT_EQ(test::exchange(server.port(), raw).status, 403u) << path;
  }
  // With the agent's own Host this request would get a 204, so the host is checked for the
  // preflight too.
  EXPECT_EQ(test::exchange(server.port(), "OPTIONS /game HTTP/1.1\r\nHost: rebound.example:80\r\n\r\n").status,
            403u);
}

TEST_F(Agent, OpenAndQuitRefuseAPeerThatIsNotExactlyLoopback) {
  // 127.0.0.2 is on the loopback interface but is not the loopback peer.
  for (const char* path : {"/open", "/quit"}) {
    RawConnection connection(server.port(), "127.0.0.2");
    // Stops here if the connection fails, so that a missing connection is not mistaken for a
    // refusal.
    ASSERT_TRUE(connection.connected());
    // The Host and X-Mirvane headers are both right, which leaves the peer's address as the only
    // reason for the 403.
    connection.send(request("GET", path));
    EXPECT_EQ(connection.read().status, 403u) << path;
  }
  EXPECT_EQ(state.openReq.size() + state.quitReq.size(), 0u);
}

TEST(AgentPeer, LoopbackPeerIsExactlyTheTwoLoopbackAddresses) {
  struct Case { const char* host; bool loopback; } cases[] = {
      {"127.0.0.1", true}, {"::1", true},        {"127.0.0.2", false}, {"", false},
      {"::ffff:127.0.0.1", false}, {"10.0.0.1", false}, {"[::1]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(http::isLoopbackPeer(c.host), c.loopback) << c.host;
}

// Calls the handler directly, without a socket: a client could not observe the moment between the
// answer and the queueing.
TEST(AgentQuit, QuitItemIsQueuedOnlyAfterTheAnswer) {
  AgentState state;
  // The port given here is the one the Host header below must name; nothing listens on it.
  http::Router router = agentRouter(state, kSite, 47219);
  http::Request request;
  request.method = "GET";
  request.path = "/quit";
  request.remoteHost = "127.0.0.1";
  request.headers = {{"Host", "127.0.0.1:47219"}, {"X-Mirvane", "1"}};
  http::Response response;
  const http::Route* quit = router.find("/quit");
  ASSERT_NE(quit, nullptr);
  quit->handler(request, response);
  EXPECT_EQ(response.body, "ok");
  EXPECT_EQ(state.quitReq.size(), 0u);
  // The handler leaves the queueing to this callback, so it must be set before the test can run
  // it.
  ASSERT_TRUE(response.then);
  response.then();  // what the server runs once the answer is written
  EXPECT_EQ(state.quitReq.size(), 1u);
}

TEST_F(Agent, PokeAgentIsTrueWhenTheAgentAccepts) {
  EXPECT_TRUE(pokeAgent("/open", server.port(), 2s));
  EXPECT_TRUE(pokeAgent("/quit", server.port(), 2s));
  // Checked without waiting: the open item is expected in the queue by the time its answer has
  // been read.
  EXPECT_EQ(state.openReq.size(), 1u);
  // The quit item follows the answer, so the client may see the answer first.
  EXPECT_TRUE(test::eventually([&] { return state.quitReq.size() != 0; }));
  EXPECT_EQ(state.quitReq.size(), 1u);
}

// A 204 is a success status too, yet it must not pass for the agent's answer. "/missing" has no
// route at all.
TEST(AgentClient, PokeAgentIsFalseForAnyAnswerButOk) {
  http::Router router;
  auto answer = [](unsigned status) {
    return http::Route{.handler = [status](const http::Request&, http::Response& response) { response.status = status; }};
  };
  router.exact.push_back({"/forbidden", answer(403)});
  router.exact.push_back({"/nocontent", answer(204)});
  RunningServer server(router, {2s, 2s});
  EXPECT_FALSE(pokeAgent("/forbidden", server.port(), 2s));
  EXPECT_FALSE(pokeAgent("/nocontent", server.port(), 2s));
  EXPECT_FALSE(pokeAgent("/missing", server.port(), 2s));
}

TEST(AgentClient, PokeAgentIsFalseAtOnceWhenNothingListens) {
  // The listener is a temporary that ends with this statement, which leaves the number of a port
  // that was free a moment ago.
  unsigned short port = http::boundPort(http::listenLoopback(0).get());  // closed at once
  auto start = std::chrono::steady_clock::now();
  // The timeout is twice the bound checked below, so a client that waited it out would fail the
  // test.
  EXPECT_FALSE(pokeAgent("/open", port, 10s));
  // Refused, not timed out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(AgentClient, PokeAgentGivesUpOnASilentListenerAfterItsTimeout) {
  // Kept in a variable so that it stays open during the call; a closed listener would refuse the
  // connection and end the call too early.
  const UniqueFd listener = http::listenLoopback(0);  // the kernel completes the connection; nobody answers
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pokeAgent("/open", http::boundPort(listener.get()), 300ms));
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower bound proves that the client really waited for an answer; the upper one leaves ample
  // room for a slow machine.
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 5s);
}

}  // namespace
}  // namespace mirvane
