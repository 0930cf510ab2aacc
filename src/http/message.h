#pragma once
// What a handler of the server sees and fills in: the request as read, the response
// before it goes on the wire.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvane::http {

using Field = std::pair<std::string, std::string>;  // a header's name and value

struct Request {
  std::string method;          // as sent, any token
  std::string path;            // the target without its query
  std::string query;           // after the first "?", without it
  std::string remoteHost;      // peer address without the port; "" when unknown
  std::vector<Field> headers;  // in the order sent
  std::string body;            // at most the route's body limit
  bool bodyCut = false;        // the body was longer than the limit

  // First value of a header, the name compared without regard to case.
  std::optional<std::string_view> header(std::string_view name) const;
};

// Appends one header line in its wire form: "Name: value\r\n".
void appendHeader(std::string& wire, std::string_view name, std::string_view value);

// Header lines in their wire form, made once for headers that a route's answers
// always carry, so that no answer sets them one by one nor writes them anew.
class HeaderBlock {
 public:
  explicit HeaderBlock(std::span<const Field> fields);

  std::string_view wire() const { return wire_; }
  bool hasContentType() const { return hasContentType_; }

 private:
  std::string wire_;
  bool hasContentType_ = false;
};

// What a handler fills in. The server adds Content-Length (none for 1xx, 204 and
// 304) and Connection as needed, gives a non-empty body without a Content-Type the
// type "text/plain; charset=utf-8", and sends no body in answer to HEAD.
class Response {
 public:
  unsigned status = 200;
  std::string body;
  // Written after the headers set; none by default. The route that sets it keeps
  // the block for as long as it serves.
  const HeaderBlock* block = nullptr;
  // Runs once the response has been written, or failed to be written: what a
  // request sets going only after its answer ("/quit", the wizard's actions).
  // It runs on the io thread and must not block, unless thenMayBlock: then it runs on
  // a thread of its own, which stopping the server waits for.
  std::function<void()> then;
  bool thenMayBlock = false;
  // The server's last answer: its process ends once `then` has run ("/quit"). The
  // answer asks its peer to close; once the peer has (or the read time-out passed),
  // every connection of the server is closed abortively, and then `then` runs.
  // Abortively, so that the server's side leaves no connection in TIME_WAIT: on
  // Windows one would keep the next exclusive listener off the port.
  bool last = false;

  // Sets a header, replacing any value already set under that name (compared
  // without regard to case).
  void set(std::string_view name, std::string_view value);
  bool has(std::string_view name) const;
  // The headers set, in the order first set.
  std::span<const Field> fields() const { return {fields_.data(), count_}; }
  void clearFields() { count_ = 0; }

  // Back to a fresh response, keeping the memory already taken: a connection answers
  // request after request through one, and its header strings are reused in place.
  void reset();

 private:
  std::vector<Field> fields_;  // the first count_ are set
  std::size_t count_ = 0;
};

// The standard 404: "404 page not found\n" as plain text, not to be sniffed.
void notFound(Response& response);

// A loopback peer: the remote host is exactly "127.0.0.1" or "::1".
bool isLoopbackPeer(std::string_view remoteHost);

}  // namespace mirvane::http
