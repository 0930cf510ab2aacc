// The wizard's server over real loopback sockets: the API table, the request check,
// the action body limit and the page's files.
#include "core/ui_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>

#include "core/ui_files.h"
#include "support/loopback.h"
#include "system/random_token.h"

namespace mirvane {
namespace {

using namespace std::chrono_literals;
using test::WireReply;

// What the server handed to the caller's functions, shared with the server's threads,
// which outlive each test.
struct Calls {
  // Atomic because the server's threads count here without taking the mutex, while the test reads
  // it.
  std::atomic<int> touches = 0;
  // Guards the two fields below that are not atomic. The one condition variable serves both
  // directions: it tells the server's side that the gate is open and the test that an action has
  // arrived.
  std::mutex mu;
  std::condition_variable changed;
  std::vector<std::pair<std::string, Options>> actions;
  // While false, the act function blocks before it records anything. It starts open, so a test
  // that needs a slow action closes it first.
  bool releaseActions = true;

  std::pair<std::string, Options> nextAction() {
    std::unique_lock lock(mu);
    changed.wait_for(lock, 5s, [&] { return !actions.empty(); });
    if (actions.empty()) return {"<none>", {}};
    auto first = actions.front();
    actions.erase(actions.begin());
    return first;
  }
};

class UiServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The functions capture this local pointer by value rather than the fixture, so a late call
    // from a server thread still finds the record after the test object is gone.
    auto calls = calls_;
    server->job = std::make_shared<Job>();
    // Keys out of order and characters that get escaped, for the info test to see sorting and
    // escaping.
    server->info = [] {
      return boost::json::object{{"b", 1}, {"a", {{"z", true}, {"y", "<&>"}}}};
    };
    server->touch = [calls] { ++calls->touches; };
    server->act = [calls](const std::string& action, const Options& opts) {
      // The wait gives the mutex up while it blocks, so the test can look at the list and open the
      // gate meanwhile.
      std::unique_lock lock(calls->mu);
      calls->changed.wait(lock, [&] { return calls->releaseActions; });
      calls->actions.emplace_back(action, opts);
      calls->changed.notify_all();
    };
    // Set before the start, since the address that startUi returns contains the token.
    server->token = randToken().value();
    started = startUi(server, 10s);
    ASSERT_EQ(started.error, "");
    std::smatch match;
    // The match points into the address string, so it must be matched against the member, which
    // outlives it. Group 1 is the port, group 2 the token of 32 lowercase hex digits.
    ASSERT_TRUE(std::regex_match(started.address, match, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{32}))")))
        << started.address;
    port = static_cast<unsigned short>(std::stoi(match[1]));
    EXPECT_EQ(match[2], server->token);
  }

  WireReply request(std::string_view method, const std::string& target, std::string_view body = {}) {
    return test::request(port, method, target, body);
  }
  std::string withToken(const std::string& path) { return path + "?t=" + server->token; }

  std::shared_ptr<UiServer> server = std::make_shared<UiServer>();
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
  RunningUi started;
  unsigned short port = 0;
};

TEST_F(UiServerTest, StatusDocumentOfTheRecordWithoutLineEnd) {
  WireReply reply = request("GET", withToken("/api/status"));
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  EXPECT_EQ(reply.body, R"({"step":"","pct":0,"done":false,"error":""})");

  server->job->set("s_cfg", 62.5);
  // A failure keeps the step and the percentage reached, so the page can show where it stopped.
  server->job->fail("e_copy|<&>");
  EXPECT_EQ(request("POST", withToken("/api/status")).body,
            R"({"step":"s_cfg","pct":62.5,"done":false,"error":"e_copy|\u003c\u0026\u003e"})");
  EXPECT_EQ(calls_->touches, 2);
}

TEST_F(UiServerTest, InfoDocumentSortedWithLineFeed) {
  WireReply reply = request("GET", withToken("/api/info") + "&mode=install");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  EXPECT_EQ(reply.body, "{\"a\":{\"y\":\"\\u003c\\u0026\\u003e\",\"z\":true},\"b\":1}\n");
}

TEST_F(UiServerTest, RefusalsAreEmpty403sWithoutHeartbeat) {
  std::string upper = server->token;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Near misses: no token, an empty one, the wrong case in value or name, one digit too many. A
  // good token behind a bad one does not help either.
  const std::string queries[] = {"", "?x=1", "?t=", "?t=" + upper, "?t=nope&t=" + server->token,
                                 "?T=" + server->token, "?t=" + server->token + "0"};
  for (const char* path : {"/api/info", "/api/status", "/api/do"}) {
    for (const auto& query : queries) {
      WireReply reply = request("POST", path + query, R"({"action":"close"})");
      EXPECT_EQ(reply.status, 403u) << path << query;
      EXPECT_EQ(reply.body, "") << path << query;
    }
  }
  EXPECT_EQ(calls_->touches, 0);
  std::lock_guard lock(calls_->mu);
  EXPECT_TRUE(calls_->actions.empty());
}

TEST_F(UiServerTest, ActionOnlyByPostButAnyGoodTokenIsASignOfLife) {
  WireReply reply = request("GET", withToken("/api/do"), R"({"action":"close"})");
  EXPECT_EQ(reply.status, 403u);
  EXPECT_EQ(reply.body, "");
  EXPECT_EQ(calls_->touches, 1);

  reply = request("POST", withToken("/api/do"), R"({"action":"install","opts":{"launch":true}})");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, R"({"ok":1})");
  EXPECT_EQ(reply.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(calls_->nextAction(), (std::pair<std::string, Options>{"install", {{"launch", true}}}));
  EXPECT_EQ(calls_->touches, 2);
}

TEST_F(UiServerTest, ReplyComesBeforeTheActionEnds) {
  {
    std::lock_guard lock(calls_->mu);
    calls_->releaseActions = false;
  }
  // Both replies must arrive while the act function is held at the gate; a server that ran the
  // action before replying would hang here. An empty body still gives an action, with an empty
  // name.
  EXPECT_EQ(request("POST", withToken("/api/do"), "").body, R"({"ok":1})");
  EXPECT_EQ(request("POST", withToken("/api/do"), R"({"action":"close"})").body, R"({"ok":1})");
  {
    std::lock_guard lock(calls_->mu);
    EXPECT_TRUE(calls_->actions.empty());
    calls_->releaseActions = true;
  }
  calls_->changed.notify_all();
  // A set, because the two held actions may be recorded in either order once released.
  std::set<std::string> names{calls_->nextAction().first, calls_->nextAction().first};
  EXPECT_EQ(names, (std::set<std::string>{"", "close"}));
}

TEST_F(UiServerTest, ActionBodyIsReadThroughA4096ByteLimit) {
  // The padding makes the object end exactly at the given byte.
  auto bodyEndingAt = [](std::size_t end) {
    // The head has 25 characters and the tail 2, so an end of 4096 takes 4069 of padding. An end
    // below 27 would wrap the unsigned subtraction.
    std::string head = R"({"action":"close","pad":")", tail = "\"}";
    return head + std::string(end - head.size() - tail.size(), 'x') + tail;
  };
  // With the object ending at byte 4096 the closing brace is just read, and junk after it goes
  // unseen. At 4097 the brace is cut off, the object no longer parses and the action's name is
  // empty, though the reply stays the same.
  struct Case { std::string body; const char* action; } cases[] = {
      {bodyEndingAt(4096), "close"},
      {bodyEndingAt(4096) + std::string(5000, ' ') + "junk", "close"},
      {bodyEndingAt(4097), ""},
      {bodyEndingAt(9000), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(request("POST", withToken("/api/do"), c.body).body, R"({"ok":1})") << c.body.size();
    // Taken before the next request, so each case sees its own action.
    EXPECT_EQ(calls_->nextAction().first, c.action) << c.body.size();
  }
}

TEST_F(UiServerTest, PageFilesWithoutTokenByExtension) {
  const UiFile* index = nullptr;
  for (const UiFile& file : uiFiles()) {
    WireReply reply = request("GET", "/" + std::string(file.name));
    EXPECT_EQ(reply.status, 200u) << file.name;
    EXPECT_EQ(reply.body, file.data) << file.name;
    if (file.name == "index.html") index = &file;
    if (file.name == "logo.svg") {
      EXPECT_EQ(reply.header("Content-Type"), "image/svg+xml");
    }
    if (file.name.ends_with(".js")) {
      EXPECT_EQ(reply.header("Content-Type"), "text/javascript; charset=utf-8");
    }
  }
  ASSERT_NE(index, nullptr);
  // The root path gives the index page whatever the token says, and page requests are no sign of
  // life.
  WireReply root = request("GET", "/?t=whatever&mode=install");
  EXPECT_EQ(root.status, 200u);
  EXPECT_EQ(root.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(root.body, index->data);
  EXPECT_EQ(calls_->touches, 0);
}

TEST_F(UiServerTest, AnythingElseIsTheStandard404) {
  // The token is good, so the path alone decides: API paths match exactly, including case and a
  // trailing slash, and an unknown one does not count as a heartbeat.
  for (const char* path : {"/api/info/", "/api/status/x", "/API/info", "/api", "/nope.js", "//index.html"}) {
    WireReply reply = request("GET", withToken(path));
    EXPECT_EQ(reply.status, 404u) << path;
    EXPECT_EQ(reply.body, "404 page not found\n") << path;
  }
  EXPECT_EQ(calls_->touches, 0);
}

TEST(StartUi, AddressCarriesTheToken) {
  auto server = std::make_shared<UiServer>();
  server->token = "fixed";
  server->job = std::make_shared<Job>();
  server->info = [] { return boost::json::object{}; };
  server->act = [](const std::string&, const Options&) {};
  RunningUi started = startUi(server, 10s);
  EXPECT_NE(started.port, 0);
  EXPECT_EQ(started.address, "http://127.0.0.1:" + std::to_string(started.port) + "/?t=fixed");
}

}  // namespace
}  // namespace mirvane
