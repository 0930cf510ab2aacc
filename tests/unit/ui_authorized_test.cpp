// The wizard API's request check: a loopback peer and the token. That the routes
// count each request that passes as a sign of life is shown over loopback in
// ui_server_test.
#include <gtest/gtest.h>

#include "core/ui_server.h"

namespace mirvane {
namespace {

class Authorized : public testing::Test {
 protected:
  // Fills in only the peer address and the raw, still percent-encoded query, so the verdict rests
  // on these two and on the server's token.
  bool check(std::string remoteHost, std::string query) {
    http::Request request;
    request.remoteHost = std::move(remoteHost);
    request.query = std::move(query);
    return authorized(server, request);
  }

  // Must stay declared above server: members are initialised in declaration order, and the lambda
  // below copies this string.
  const std::string token = "0123456789abcdef0123456789abcdef";
  UiServer server = [this] {
    UiServer made;
    made.token = token;
    return made;
  }();
};

// Parameter names are percent-decoded before the lookup: %74 is t, so that pair is the first t and
// the later t=other is ignored.
TEST_F(Authorized, LoopbackPeerWithTheFirstTValue) {
  EXPECT_TRUE(check("127.0.0.1", "t=" + token));
  EXPECT_TRUE(check("::1", "mode=install&t=" + token));
  EXPECT_TRUE(check("127.0.0.1", "%74=" + token + "&t=other"));
}

TEST_F(Authorized, AnyOtherPeerOrTokenIsRefused) {
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
  struct Case { const char* remoteHost; std::string query; } cases[] = {
      {"10.0.0.2", "t=" + token},
      {"127.0.0.2", "t=" + token},
      {"::ffff:127.0.0.1", "t=" + token},
      {"", "t=" + token},
      {"127.0.0.1", ""},
      {"127.0.0.1", "t="},
      {"127.0.0.1", "t"},
      {"127.0.0.1", "T=" + token},
      {"127.0.0.1", "t=" + upper},
      {"127.0.0.1", "t=other&t=" + token},
      {"127.0.0.1", "t=" + token.substr(1)},
      {"127.0.0.1", "t=" + token + "0"},
      {"127.0.0.1", "t=" + token + "&x=%zz"},
  };
  for (const auto& c : cases) EXPECT_FALSE(check(c.remoteHost, c.query)) << c.remoteHost << " " << c.query;
}

// A plain comparison would find an empty t equal to an empty token, so this case needs its own
// refusal.
TEST_F(Authorized, EmptyTokenAdmitsNobody) {
  server.token.clear();
  EXPECT_FALSE(check("127.0.0.1", "t="));
  EXPECT_FALSE(check("127.0.0.1", ""));
}

}  // namespace
}  // namespace mirvane
