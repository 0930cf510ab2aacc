// The agent service over real loopback sockets, and the client call that reaches it.
#include "core/agent.h"

#include <gtest/gtest.h>

#include <set>

#include "support/loopback.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using testing::RawConnection;
using testing::RunningServer;
using testing::WireReply;
using HeaderSet = std::set<std::pair<std::string, std::string>>;

const std::string kOffDocument = R"({"app":"mirvane-desktop","key":"","since":0,"v":"7.7.0"})"
                                 "\n";
const HeaderSet kCors = {{"access-control-allow-origin", "*"},
                         {"access-control-allow-private-network", "true"},
                         {"access-control-allow-methods", "GET, OPTIONS"},
                         {"cache-control", "no-store"}};

HeaderSet headerSet(const WireReply& reply) { return {reply.headers.begin(), reply.headers.end()}; }

HeaderSet with(HeaderSet set, HeaderSet more) {
  set.insert(more.begin(), more.end());
  return set;
}

class Agent : public ::testing::Test {
 protected:
  std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }

  // A request as the program's own instances send it, with extra header lines.
  std::string request(std::string_view method, std::string_view path, std::string_view headers = "X-Mirvane: 1\r\n") {
    return std::string(method) + " " + std::string(path) + " HTTP/1.1\r\nHost: " + host() + "\r\n" +
           std::string(headers) + "\r\n";
  }

  WireReply send(std::string_view method, std::string_view path, std::string_view headers = "X-Mirvane: 1\r\n") {
    return testing::exchange(server.port(), request(method, path, headers), method == "HEAD");
  }

  // Set before the server's thread starts, which reads them.
  static Timings shortTimings() {
    Timings timings;
    timings.agentReadTimeout = timings.agentWriteTimeout = 2s;
    return timings;
  }

  Timings timings = shortTimings();
  AgentState state;
  RunningServer server{[this](int fd) { return serveAgent(fd, state, timings); }};
};

TEST_F(Agent, GameAnswersEveryMethodButOptionsWithTheDocument) {
  for (const char* method : {"GET", "POST", "HEAD", "PUT", "FOO", "M-SEARCH"}) {
    WireReply reply = send(method, "/game?x=1", "");
    EXPECT_EQ(reply.status, 200u) << method;
    EXPECT_EQ(headerSet(reply), with(kCors, {{"content-type", "application/json"}, {"content-length", "57"}}))
        << method;
    EXPECT_EQ(reply.body, std::string(method) == "HEAD" ? "" : kOffDocument) << method;
  }
}

TEST_F(Agent, GamePreflightGets204WithCorsOnly) {
  WireReply reply = send("OPTIONS", "/game", "Origin: https://site.example\r\nAccess-Control-Request-Method: GET\r\n");
  EXPECT_EQ(reply.status, 204u);
  EXPECT_EQ(headerSet(reply), kCors);
  EXPECT_EQ(reply.body, "");
}

TEST_F(Agent, GameReportsThePresenceOnlyWhileDetectionIsOn) {
  state.presence.update("terraria", 1700000000);
  EXPECT_EQ(send("GET", "/game").body, R"({"app":"mirvane-desktop","key":"terraria","since":1700000000,"v":"7.7.0"})"
                                       "\n");
  // Each change shows at once, though the document is built only when it changes.
  state.presence.update("", 1700000100);
  EXPECT_EQ(send("GET", "/game").body, R"({"app":"mirvane-desktop","key":"","since":1700000100,"v":"7.7.0"})"
                                       "\n");
  state.presence.setDetectOn(false);
  WireReply off = send("GET", "/game");
  EXPECT_EQ(off.body, kOffDocument);
  EXPECT_EQ(off.body.size(), 57u);
}

TEST_F(Agent, GameNeedsNeitherTheHeaderNorTheAgentsHost) {
  WireReply reply = testing::exchange(server.port(), "GET /game HTTP/1.1\r\nHost: rebound.example:80\r\n\r\n");
  EXPECT_EQ(reply.status, 200u);
  RawConnection foreign(server.port(), "127.0.0.2");
  foreign.send(request("GET", "/game", ""));
  EXPECT_EQ(foreign.read().status, 200u);
}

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
  EXPECT_EQ(send("OPTIONS", "/open", "Access-Control-Request-Headers: x-mirvane\r\n").status, 403u);
  EXPECT_EQ(send("OPTIONS", "/quit", "Access-Control-Request-Headers: x-mirvane\r\n").status, 403u);
  EXPECT_EQ(state.openReq.size(), 1u);
  EXPECT_EQ(state.quitReq.size(), 1u);
}

TEST_F(Agent, FullQueuesDropNewItemsButStillAnswerOk) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(send("GET", "/open").body, "ok");
    EXPECT_EQ(send("GET", "/quit").body, "ok");
  }
  EXPECT_EQ(state.openReq.size(), 4u);
  EXPECT_EQ(state.quitReq.size(), 1u);
}

// A page whose host name was made to resolve to 127.0.0.1 sends its own name.
TEST_F(Agent, OpenAndQuitRefuseAHostOtherThanTheAgent) {
  const std::string port = std::to_string(server.port());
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
  for (const auto& c : cases) {
    for (const char* path : {"/open", "/quit"}) {
      std::string raw = "GET " + std::string(path) + " HTTP/1.1\r\nHost: " + c.host + "\r\nX-Mirvane: 1\r\n\r\n";
      EXPECT_EQ(testing::exchange(server.port(), raw).status, c.accepted ? 200u : 403u) << path << " " << c.host;
    }
    EXPECT_EQ(namesAgent(c.host, server.port()), c.accepted) << c.host;
  }
  // HTTP/1.0 may leave the Host header out altogether.
  EXPECT_EQ(testing::exchange(server.port(), "GET /open HTTP/1.0\r\nX-Mirvane: 1\r\n\r\n").status, 403u);
}

TEST_F(Agent, OpenAndQuitRefuseAPeerThatIsNotExactlyLoopback) {
  // 127.0.0.2 is on the loopback interface but is not the loopback peer.
  for (const char* path : {"/open", "/quit"}) {
    RawConnection connection(server.port(), "127.0.0.2");
    ASSERT_TRUE(connection.connected());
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

TEST(AgentQuit, QuitItemIsQueuedOnlyAfterTheAnswer) {
  AgentState state;
  http::Router router = agentRouter(state, 47219);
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
  ASSERT_TRUE(response.then);
  response.then();  // what the server runs once the answer is written
  EXPECT_EQ(state.quitReq.size(), 1u);
}

TEST_F(Agent, PokeAgentIsTrueWhenTheAgentAccepts) {
  EXPECT_TRUE(pokeAgent("/open", server.port(), 2s));
  EXPECT_TRUE(pokeAgent("/quit", server.port(), 2s));
  EXPECT_EQ(state.openReq.size(), 1u);
  // The quit item follows the answer, so the client may see the answer first.
  for (int i = 0; i < 200 && state.quitReq.size() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(state.quitReq.size(), 1u);
}

TEST(AgentClient, PokeAgentIsFalseForAnyAnswerButOk) {
  http::Router router;
  auto answer = [](unsigned status) {
    return http::Route{[status](const http::Request&, http::Response& response) { response.status = status; }};
  };
  router.exact.push_back({"/forbidden", answer(403)});
  router.exact.push_back({"/nocontent", answer(204)});
  RunningServer server(router, {2s, 2s});
  EXPECT_FALSE(pokeAgent("/forbidden", server.port(), 2s));
  EXPECT_FALSE(pokeAgent("/nocontent", server.port(), 2s));
  EXPECT_FALSE(pokeAgent("/missing", server.port(), 2s));
}

TEST(AgentClient, PokeAgentIsFalseAtOnceWhenNothingListens) {
  int fd = http::listenLoopback(0);
  unsigned short port = http::boundPort(fd);
  close(fd);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pokeAgent("/open", port, 10s));
  // Refused, not timed out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(AgentClient, PokeAgentGivesUpOnASilentListenerAfterItsTimeout) {
  int fd = http::listenLoopback(0);  // the kernel completes the connection; nobody answers
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pokeAgent("/open", http::boundPort(fd), 300ms));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 5s);
  close(fd);
}

}  // namespace
}  // namespace mirvane
