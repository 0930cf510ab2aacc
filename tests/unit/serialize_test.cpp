// The response serializer: what goes on the wire for each kind of answer.
#include "http/serialize.h"

#include <gtest/gtest.h>

namespace mirvane::http {
namespace {

TEST(SerializeResponse, CompletesTheResponseAsTheContractSays) {
  struct Case {
    const char* name;
    unsigned status;
    std::vector<Field> fields;
    std::string body;
    // The version is the major number times ten plus the minor one: 11 is written as HTTP/1.1, 10
    // as HTTP/1.0.
    unsigned version;
    // A Connection header is expected only where the choice differs from the version's default:
    // "close" for a closing 1.1 answer, "keep-alive" for a kept 1.0 one. The other two pairings
    // send none.
    bool keepAlive;
    bool withBody;
    // Compared byte for byte, so the order of the headers and the blank line before the body count
    // too.
    std::string wire;
  } cases[] = {
      {"plain text", 200, {}, "hello", 11, true, true,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 5\r\n\r\nhello"},
      {"HEAD: the length of the body it does not carry", 200, {}, "hello", 11, true, false,
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 5\r\n\r\n"},
      {"own type kept, headers in order", 200, {{"X-B", "2"}, {"Content-Type", "application/json"}}, "{}", 11, true,
       true, "HTTP/1.1 200 OK\r\nX-B: 2\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"},
      {"empty body: no type", 403, {}, "", 11, true, true, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"},
      {"204: no length, no body", 204, {{"Cache-Control", "no-store"}}, "dropped", 11, true, true,
       "HTTP/1.1 204 No Content\r\nCache-Control: no-store\r\n\r\n"},
      {"304: no length, no body", 304, {}, "dropped", 11, true, true, "HTTP/1.1 304 Not Modified\r\n\r\n"},
      {"1xx: no length, no body", 100, {}, "dropped", 11, true, true, "HTTP/1.1 100 Continue\r\n\r\n"},
      {"HTTP/1.1 closing", 400, {}, "400 Bad Request", 11, false, true,
       "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 15\r\n"
       "Connection: close\r\n\r\n400 Bad Request"},
      {"HTTP/1.0 kept alive", 200, {}, "ok", 10, true, true,
       "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 2\r\n"
       "Connection: keep-alive\r\n\r\nok"},
      {"HTTP/1.0 closing", 200, {}, "ok", 10, false, true,
       "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 2\r\n\r\nok"},
  };
  for (const auto& c : cases) {
    Response response;
    response.status = c.status;
    for (const auto& [name, value] : c.fields) response.set(name, value);
    response.body = c.body;
    // The buffer starts with old text, so a serializer that appended instead of replacing would
    // fail every case.
    std::string wire = "left from an earlier answer";
    serializeResponse(wire, response, {.version = c.version, .keepAlive = c.keepAlive, .withBody = c.withBody});
    EXPECT_EQ(wire, c.wire) << c.name;
  }
}

TEST(SerializeResponse, AHeaderBlockFollowsTheHeadersSetAndMayGiveTheType) {
  // The lower-case name shows that the type is looked up without regard to case, and in the block
  // too; otherwise the text/plain default would be added beside it.
  const std::vector<Field> fields{{"Vary", "Origin"}, {"content-type", "application/json"}};
  const HeaderBlock block(fields);
  Response response;
  response.set("X-A", "1");
  // The response holds only a pointer, so the block has to live until the response is serialized
  // or reset.
  response.block = &block;
  response.body = "{}";
  std::string wire;
  serializeResponse(wire, response, {});
  EXPECT_EQ(wire,
            "HTTP/1.1 200 OK\r\nX-A: 1\r\nVary: Origin\r\ncontent-type: application/json\r\nContent-Length: 2\r\n\r\n{}");

  // The next answer on the connection starts without it.
  response.reset();
  // The status is not set again: the 200 expected below relies on reset() leaving that value, just
  // as X-A and the block must be gone.
  response.body = "x";
  serializeResponse(wire, response, {});
  EXPECT_EQ(wire, "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 1\r\n\r\nx");
}

TEST(SerializeResponse, TheStandard404) {
  Response response;
  // A header set before notFound() must not reach the wire, so a handler may give up half-way
  // through its answer.
  response.set("X-Leftover", "1");
  notFound(response);
  std::string wire;
  serializeResponse(wire, response, {});  // HTTP/1.1, kept alive, with its body
  // The length of 19 is the 18 characters of the text plus its closing newline.
  EXPECT_EQ(wire,
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n"
            "Content-Length: 19\r\n\r\n404 page not found\n");
}

}  // namespace
}  // namespace mirvane::http
