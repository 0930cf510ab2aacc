// The HTTP server and client over real loopback sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "http/client.h"
#include "http/server.h"
#include "support/eventually.h"
#include "support/loopback.h"

namespace mirvane::http {
namespace {

using namespace std::chrono_literals;
using test::RawConnection;
using test::RunningServer;
using test::WireReply;

const ServerOptions kOptions{2000ms, 2000ms};

std::string get(std::string_view method, std::string_view target, std::string_view extra = "") {
  return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n" + std::string(extra) + "\r\n";
}

Route echoRoute() {
  Route route;
  route.bodyLimit = 4;
  route.handler = [](const Request& request, Response& response) {
    response.body = request.method + " " + request.path + " ?" + request.query + " [" + request.body + "]" +
                    (request.bodyCut ? " cut" : "") + " host=" + std::string(request.header("HOST").value_or(""));
  };
  return route;
}

Route fixedRoute(std::string body, std::string contentType = "") {
  return {[body, contentType](const Request&, Response& response) {
    if (!contentType.empty()) response.set("Content-Type", contentType);
    response.body = body;
  }};
}

Router testRouter() {
  Router router;
  router.exact.push_back({"/echo", echoRoute()});
  router.exact.push_back({"/text", fixedRoute("hello")});
  router.exact.push_back({"/json", fixedRoute("{}", "application/json")});
  router.exact.push_back({"/empty", fixedRoute("")});
  router.exact.push_back({"/marked", {[](const Request&, Response& response) {
                            response.status = 201;
                            response.set("X-Mark", "1");
                            response.set("x-mark", "2");
                          }}});
  router.exact.push_back({"/names", {[](const Request& request, Response& response) {
                            for (const auto& [name, value] : request.headers) response.body += name + ";";
                          }}});
  router.exact.push_back({"/throw", {[](const Request&, Response&) { throw std::runtime_error("handler failed"); }}});
  return router;
}

class HttpServer : public testing::Test {
 protected:
  RunningServer server{testRouter(), kOptions};
};

TEST_F(HttpServer, AnyMethodReachesTheRouteAsSent) {
  for (const char* method : {"GET", "POST", "PUT", "DELETE", "OPTIONS", "FOO", "M-SEARCH", "foo"}) {
    WireReply reply = test::exchange(server.port(), get(method, "/echo?a=1&b"));
    EXPECT_EQ(reply.status, 200u) << method;
    EXPECT_EQ(reply.body, std::string(method) + " /echo ?a=1&b [] host=x") << method;
  }
}

TEST_F(HttpServer, ContentTypeDefaultsToPlainTextForNonEmptyBodies) {
  struct Case { const char* path; std::optional<std::string> type; const char* length; } cases[] = {
      {"/text", "text/plain; charset=utf-8", "5"},
      {"/json", "application/json", "2"},
      {"/empty", std::nullopt, "0"},
  };
  for (const auto& c : cases) {
    WireReply reply = test::exchange(server.port(), get("GET", c.path));
    EXPECT_EQ(reply.header("content-type"), c.type) << c.path;
    EXPECT_EQ(reply.header("content-length"), c.length) << c.path;
  }
}

TEST_F(HttpServer, UnknownPathsGetTheStandard404) {
  for (const char* path : {"/nope", "/text/", "/TEXT", "/", "/text%20"}) {
    WireReply reply = test::exchange(server.port(), get("GET", path));
    EXPECT_EQ(reply.status, 404u) << path;
    EXPECT_EQ(reply.body, "404 page not found\n") << path;
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8") << path;
    EXPECT_EQ(reply.header("x-content-type-options"), "nosniff") << path;
  }
}

TEST_F(HttpServer, HeadIsAnsweredLikeGetWithoutTheBody) {
  RawConnection connection(server.port());
  // Had the HEAD answer carried body bytes, they would spoil the second reply.
  connection.send(get("HEAD", "/text") + get("HEAD", "/nope") + get("GET", "/json"));
  WireReply head = connection.read(true);
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(head.header("content-length"), "5");
  EXPECT_EQ(head.header("content-type"), "text/plain; charset=utf-8");
  WireReply missing = connection.read(true);
  EXPECT_EQ(missing.status, 404u);
  EXPECT_EQ(missing.header("content-length"), "19");
  EXPECT_EQ(connection.read().body, "{}");
}

TEST_F(HttpServer, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
  RawConnection connection(server.port());
  connection.send(get("GET", "/echo?1") + get("POST", "/text", "Content-Length: 3\r\n") + "abc" +
                  get("M-SEARCH", "/echo?3"));
  EXPECT_EQ(connection.read().body, "GET /echo ?1 [] host=x");
  EXPECT_EQ(connection.read().body, "hello");
  EXPECT_EQ(connection.read().body, "M-SEARCH /echo ?3 [] host=x");
  // Keep-alive: the same connection takes another request later.
  connection.send(get("GET", "/text"));
  EXPECT_EQ(connection.read().body, "hello");
}

TEST_F(HttpServer, NothingCarriesOverFromOneRequestToTheNextOnAConnection) {
  RawConnection connection(server.port());
  connection.send(get("GET", "/names", "X-A: 1\r\nX-B: 2\r\n"));
  EXPECT_EQ(connection.read().body, "Host;X-A;X-B;");
  connection.send(get("GET", "/marked"));
  WireReply marked = connection.read();
  EXPECT_EQ(marked.status, 201u);
  EXPECT_EQ(marked.headers.count("x-mark"), 1u);  // set twice under one name, sent once
  EXPECT_EQ(marked.header("x-mark"), "2");
  connection.send(get("GET", "/names"));
  WireReply names = connection.read();
  EXPECT_EQ(names.status, 200u);
  EXPECT_EQ(names.headers.count("x-mark"), 0u);
  EXPECT_EQ(names.body, "Host;");
}

TEST_F(HttpServer, ConnectionEndsWhenTheClientDoesNotKeepItAlive) {
  for (std::string request : {get("GET", "/text", "Connection: close\r\n"), std::string("GET /text HTTP/1.0\r\n\r\n")}) {
    RawConnection connection(server.port());
    connection.send(request);
    EXPECT_EQ(connection.read().body, "hello") << request;
    EXPECT_TRUE(connection.closesWithin(2s)) << request;
  }
}

TEST_F(HttpServer, BodyBeyondTheLimitIsReadAndDropped) {
  struct Case { std::string framing; std::string body; std::string seen; } cases[] = {
      {"Content-Length: 3\r\n", "abc", "[abc]"},
      {"Content-Length: 4\r\n", "abcd", "[abcd]"},
      {"Content-Length: 9\r\n", "abcdefghi", "[abcd] cut"},
      {"Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\n", "[abcd] cut"},
      {"Content-Length: 100000\r\n", std::string(100000, 'x'), "[xxxx] cut"},
  };
  for (const auto& c : cases) {
    RawConnection connection(server.port());
    connection.send(get("POST", "/echo", c.framing) + c.body + get("GET", "/text"));
    EXPECT_EQ(connection.read().body, "POST /echo ? " + c.seen + " host=x") << c.framing;
    // The dropped rest did not leak into the next request.
    EXPECT_EQ(connection.read().body, "hello") << c.framing;
  }
}

TEST_F(HttpServer, UnreadableRequestsGetAnErrorAndTheConnectionCloses) {
  struct Case { std::string request; unsigned status; } cases[] = {
      {"GARBAGE\r\n\r\n", 400},
      {"GET /text HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
      {"G(T /text HTTP/1.1\r\n\r\n", 400},
      {"GET /text HTTP/1.1\r\nContent-Length: x\r\n\r\n", 400},
      {get("GET", "/text", "X-Big: " + std::string(20 * 1024, 'a') + "\r\n"), 431},
      // Two Host headers, on a route and off it, the same or not, in any letter case.
      {get("GET", "/text", "Host: y\r\n"), 400},
      {get("GET", "/nowhere", "host: x\r\n"), 400},
      {get("POST", "/echo", "Content-Length: 2\r\nHOST: x\r\n") + "ab", 400},
  };
  for (const auto& c : cases) {
    RawConnection connection(server.port());
    connection.send(c.request);
    WireReply reply = connection.read();
    EXPECT_EQ(reply.status, c.status) << c.request.substr(0, 40);
    EXPECT_EQ(reply.header("connection"), "close");
    EXPECT_TRUE(connection.closesWithin(2s));
  }
}

TEST_F(HttpServer, AThrowingHandlerCostsOnlyItsConnection) {
  RawConnection connection(server.port());
  connection.send(get("GET", "/throw"));
  EXPECT_TRUE(connection.closesWithin(2s));
  EXPECT_EQ(test::exchange(server.port(), get("GET", "/text")).body, "hello");
}

TEST(HttpServerTimeouts, ReadTimeoutCoversTheWholeRequest) {
  RunningServer server(testRouter(), {300ms, std::nullopt});
  RawConnection idle(server.port());
  RawConnection dribbling(server.port());
  RawConnection slowBody(server.port());
  slowBody.send(get("POST", "/echo", "Content-Length: 100\r\n"));
  // Activity does not extend the deadline: a header sent a line at a time is cut
  // off like a silent connection, with no answer.
  dribbling.send("GET /text HTTP/1.1\r\n");
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(50ms);
    dribbling.send("X-a: b\r\n");
    slowBody.send("x");
  }
  EXPECT_TRUE(dribbling.closesWithin(1s));
  EXPECT_TRUE(slowBody.closesWithin(1s));
  EXPECT_TRUE(idle.closesWithin(1s));
  EXPECT_EQ(dribbling.unread(), "");
}

TEST(HttpServerTimeouts, IdleKeepAliveConnectionIsClosedAfterTheReadTimeout) {
  RunningServer server(testRouter(), {300ms, std::nullopt});
  RawConnection connection(server.port());
  connection.send(get("GET", "/text"));
  EXPECT_EQ(connection.read().body, "hello");
  EXPECT_TRUE(connection.closesWithin(3s));
}

TEST(HttpServerTimeouts, WriteTimeoutCutsAnAnswerTheClientDoesNotRead) {
  Router router = testRouter();
  // More than the socket buffers of both ends hold, so the write has to wait.
  router.exact.push_back({"/big", fixedRoute(std::string(32 << 20, 'x'))});
  RunningServer server(router, {2000ms, 300ms});
  RawConnection stalled(server.port());
  stalled.send(get("GET", "/big"));
  // The write time-out runs from the moment the write starts, which is before the
  // buffers fill; after the stall, a second is long past it even on a loaded machine.
  ASSERT_TRUE(stalled.waitForStall(200ms, 30s));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(test::exchange(server.port(), get("GET", "/text")).body, "hello");
  EXPECT_EQ(stalled.read(false, 2s).status, 0u);  // what the buffers held, then the end
}

TEST(HttpServerBlocking, BlockingHandlerDoesNotHoldUpOtherConnections) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Router router = testRouter();
  Route slow{.handler = [released](const Request&, Response& response) {
               released.wait();
               response.body = "done";
             },
             .mayBlock = true};
  router.exact.push_back({"/slow", slow});
  RunningServer server(router, kOptions);

  RawConnection blocked(server.port());
  blocked.send(get("GET", "/slow"));
  EXPECT_EQ(test::exchange(server.port(), get("GET", "/text")).body, "hello");
  release.set_value();
  EXPECT_EQ(blocked.read().body, "done");
}

TEST(HttpServerThen, ThenRunsOnlyAfterTheReplyWasWritten) {
  std::promise<void> received;
  std::shared_future<void> replyArrived = received.get_future().share();
  std::promise<bool> thenRan;
  Router router;
  router.exact.push_back({"/after", {[&](const Request&, Response& response) {
                            response.body = "ok";
                            // Run before the write, this would block the reply the client waits for.
                            response.then = [&] { thenRan.set_value(replyArrived.wait_for(5s) == std::future_status::ready); };
                          }}});
  RunningServer server(router, kOptions);
  RawConnection connection(server.port());
  connection.send(get("GET", "/after"));
  EXPECT_EQ(connection.read().body, "ok");
  received.set_value();
  EXPECT_TRUE(thenRan.get_future().get());
}

// A follow-up that may block holds up neither its connection nor any other, and what
// stops the server has waited for it.
TEST(HttpServerThen, BlockingThenRunsOnAThreadTheServerWaitsFor) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> ended = false;
  Router router = testRouter();
  router.exact.push_back({"/act", {.handler = [&](const Request&, Response& response) {
                            response.body = "started";
                            response.then = [&, released] {
                              released.wait();
                              ended = true;
                            };
                            response.thenMayBlock = true;
                          }}});
  auto server = std::make_unique<RunningServer>(router, kOptions);
  RawConnection connection(server->port());
  connection.send(get("GET", "/act"));
  EXPECT_EQ(connection.read().body, "started");
  connection.send(get("GET", "/text"));
  EXPECT_EQ(connection.read().body, "hello");

  std::thread stopping([&] { server.reset(); });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(ended);
  release.set_value();
  stopping.join();
  EXPECT_TRUE(ended);
}

// Whether the peer saw the connection end as a close with a zero linger time ends it.
// Under Wine, where the Windows tests run, its peer may read an orderly end first; the
// reset that Windows sends is listed for a Windows run (docs/windows.md).
bool endedAbortively(RawConnection::End end) {
#ifdef _WIN32
  return end != RawConnection::End::none;
#else
  return end == RawConnection::End::reset;
#endif
}

Router routerWithLast(std::atomic<bool>& thenRan) {
  Router router = testRouter();
  router.exact.push_back({"/last", {[&thenRan](const Request&, Response& response) {
                            response.body = "bye";
                            response.last = true;
                            response.then = [&thenRan] { thenRan = true; };
                          }}});
  return router;
}

// The last answer asks its peer to close and waits for it, as a reset sent sooner
// could overtake the answer; the others are served meanwhile. Then every connection
// ends with a reset, which leaves nothing in TIME_WAIT on the server's side, and only
// then runs what the answer set going.
TEST(HttpServerLastAnswer, OnceItsPeerHasClosedEveryConnectionIsReset) {
  std::atomic<bool> thenRan = false;
  RunningServer server(routerWithLast(thenRan), {5000ms, 2000ms});
  RawConnection kept(server.port());
  kept.send(get("GET", "/text"));
  EXPECT_EQ(kept.read().body, "hello");
  auto asking = std::make_unique<RawConnection>(server.port());
  asking->send(get("GET", "/last"));
  const WireReply last = asking->read();
  EXPECT_EQ(last.body, "bye");
  EXPECT_EQ(last.header("Connection"), "close");

  kept.send(get("GET", "/text"));
  EXPECT_EQ(kept.read().body, "hello");
  EXPECT_FALSE(thenRan);
  asking.reset();
  EXPECT_TRUE(endedAbortively(kept.endWithin(3s)));
  EXPECT_TRUE(test::eventually([&] { return thenRan.load(); }));
}

// A peer that keeps the connection of the last answer is waited for only until the
// read time-out, and its connection is reset too.
TEST(HttpServerLastAnswer, APeerThatStaysIsResetAtTheReadTimeout) {
  std::atomic<bool> thenRan = false;
  RunningServer server(routerWithLast(thenRan), {300ms, 2000ms});
  RawConnection asking(server.port());
  asking.send(get("GET", "/last"));
  EXPECT_EQ(asking.read().body, "bye");
  EXPECT_TRUE(endedAbortively(asking.endWithin(3s)));
  EXPECT_TRUE(test::eventually([&] { return thenRan.load(); }));
}

TEST(HttpListener, LoopbackListenerIsExclusive) {
  const UniqueFd listener = listenLoopback(0);
  ASSERT_TRUE(listener);
  unsigned short port = boundPort(listener.get());
  EXPECT_NE(port, 0);
  EXPECT_FALSE(listenLoopback(port));
}

TEST(HttpListener, TheServerClosesItsListenerWhenItStops) {
  UniqueFd listener = listenLoopback(0);
  ASSERT_TRUE(listener);
  const unsigned short port = boundPort(listener.get());
  ServerThread server(std::move(listener), testRouter(), kOptions);
  EXPECT_FALSE(loopbackPortFree(port));
  server.stop();
  EXPECT_TRUE(loopbackPortFree(port));
}

// What a test stops has ended: the io thread, every handler still running on a
// thread of its own, and every connection.
TEST(HttpServerStop, StopWaitsForHandlersAndClosesEveryConnection) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  Router router = testRouter();
  router.exact.push_back({"/slow", {.handler = [&entered, released](const Request&, Response& response) {
                                      entered.set_value();
                                      released.wait();
                                      response.body = "done";
                                    },
                                    .mayBlock = true}});
  UniqueFd listener = listenLoopback(0);
  const unsigned short port = boundPort(listener.get());
  ServerThread server(std::move(listener), router, kOptions);
  RawConnection kept(port);
  kept.send(get("GET", "/text"));
  ASSERT_EQ(kept.read().body, "hello");
  RawConnection blocked(port);
  blocked.send(get("GET", "/slow"));
  entered.get_future().wait();

  std::atomic<bool> stopped = false;
  std::thread stopping([&] {
    server.stop();
    stopped = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(stopped);  // the handler still runs
  release.set_value();
  stopping.join();
  EXPECT_TRUE(kept.closesWithin(2s));
  EXPECT_TRUE(blocked.closesWithin(2s));  // its answer was never written
}

TEST(HttpClient, GetSendsHostAndHeadersAndReturnsTheStatus) {
  Router router;
  RunningServer* running = nullptr;
  router.exact.push_back({"/headers", {[&running](const Request& request, Response& response) {
                            const std::string host = "127.0.0.1:" + std::to_string(running->port());
                            bool expected = request.method == "GET" && request.header("Host") == host &&
                                            request.header("X-Mirvane") == "1";
                            response.status = expected ? 201 : 400;
                          }}});
  RunningServer server(router, kOptions);
  running = &server;
  EXPECT_EQ(loopbackGet(server.port(), "/headers", {{"X-Mirvane", "1"}}, 2s), 201u);
  EXPECT_EQ(loopbackGet(server.port(), "/nope", {}, 2s), 404u);
}

}  // namespace
}  // namespace mirvane::http
