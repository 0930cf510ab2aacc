#pragma once
// In-process servers on ephemeral loopback ports, and the one raw client of the tests:
// it sends exact bytes and reads replies one at a time, so tests see what goes over
// the wire.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "http/server.h"
#include "http/unique_fd.h"
#include "support/socket_calls.h"
#include "text/ascii.h"

namespace mirvane::test {

// A server that start sets serving on a listener of its own; stopped, with its
// listener closed, when the test is done.
class RunningServer {
 public:
  explicit RunningServer(const std::function<http::ServerThread(UniqueFd)>& start)
      : RunningServer(http::listenLoopback(0), start) {}
  RunningServer(http::Router router, http::ServerOptions options)
      : RunningServer([&](UniqueFd listener) { return http::ServerThread(std::move(listener), std::move(router), options); }) {}

  unsigned short port() const { return port_; }

 private:
  RunningServer(UniqueFd listener, const std::function<http::ServerThread(UniqueFd)>& start)
      : port_(http::boundPort(listener.get())), serving_(start(std::move(listener))) {}

  unsigned short port_;
  http::ServerThread serving_;
};

struct WireReply {
  unsigned status = 0;  // 0: no complete reply
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The first value of a header, the name in any case.
  std::optional<std::string> header(std::string_view name) const {
    auto it = headers.find(asciiLower(name));
    return it == headers.end() ? std::nullopt : std::optional(it->second);
  }
};

class RawConnection {
 public:
  // A socket that is not connected yet.
  RawConnection() : fd_(tcpSocket()) {}
  // From 127.0.0.1 unless another local source address is given.
  explicit RawConnection(unsigned short port, const char* source = nullptr) : RawConnection() {
    if (source) bindSource(fd_.get(), source);
    connect(port);
  }

  bool connect(unsigned short port) {
    connected_ = connectLoopback(fd_.get(), port);
    return connected_;
  }
  bool connected() const { return connected_; }

  bool send(std::string_view bytes) { return sendAll(fd_.get(), bytes); }

  // Reads one reply; an answer to HEAD carries no body whatever its Content-Length.
  WireReply read(bool answerToHead = false, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    WireReply reply;
    std::size_t headEnd;
    while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos)
      if (!receive(wait)) return reply;
    std::string head = pending_.substr(0, headEnd);
    pending_.erase(0, headEnd + 4);
    std::size_t length = parseHead(head, reply);
    if (answerToHead) length = 0;
    while (pending_.size() < length)
      if (!receive(wait)) return WireReply{};
    reply.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return reply;
  }

  // Whether the peer closes the connection within wait, with nothing more sent.
  bool closesWithin(std::chrono::milliseconds wait) {
    std::size_t before = pending_.size();
    while (receive(wait)) {
    }
    return eof_ && pending_.size() == before;
  }

  enum class End { none, closed, reset };
  // How the peer ends the connection within wait: in order, with a reset, or not at all.
  End endWithin(std::chrono::milliseconds wait) {
    while (receive(wait)) {
    }
    if (!eof_) return End::none;
    return reset_ ? End::reset : End::closed;
  }

  // Waits, without reading, until bytes have arrived and then stopped arriving for
  // `quiet`: the peer's write is blocked on full buffers. False if none came in `wait`.
  bool waitForStall(std::chrono::milliseconds quiet, std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    long seen = 0;
    for (;;) {
      std::this_thread::sleep_for(quiet);
      const long queued = queuedBytes(fd_.get());
      if (queued < 0) return false;
      if (queued > 0 && queued == seen) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      seen = queued;
    }
  }

  const std::string& unread() const { return pending_; }

 private:
  bool receive(std::chrono::milliseconds wait) {
    if (!readable(fd_.get(), wait)) return false;
    char buffer[16384];
    const long n = receiveSome(fd_.get(), buffer, sizeof buffer);
    if (n <= 0) {
      eof_ = true;
      reset_ = n < 0;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  // Fills status and headers; returns the Content-Length (0 without one).
  static std::size_t parseHead(const std::string& head, WireReply& reply) {
    reply.status = static_cast<unsigned>(std::atoi(head.substr(9, 3).c_str()));
    std::size_t length = 0;
    std::size_t lineStart = head.find("\r\n");
    while (lineStart != std::string::npos) {
      lineStart += 2;
      std::size_t lineEnd = head.find("\r\n", lineStart);
      std::string line = head.substr(lineStart, lineEnd - lineStart);
      std::size_t colon = line.find(':');
      std::string name = asciiLower(line.substr(0, colon));
      std::string value = line.substr(colon + 2);
      if (name == "content-length") length = std::stoul(value);
      reply.headers.emplace(name, value);
      lineStart = lineEnd;
    }
    return length;
  }

  UniqueFd fd_;
  bool connected_ = false;
  bool eof_ = false;
  bool reset_ = false;
  std::string pending_;
};

// One request on a fresh connection.
inline WireReply exchange(unsigned short port, const std::string& request, bool answerToHead = false) {
  RawConnection connection(port);
  connection.send(request);
  return connection.read(answerToHead);
}

// One request as a client sends it, with a body of any length, on a fresh connection.
inline WireReply request(unsigned short port, std::string_view method, std::string_view target,
                         std::string_view body = {}) {
  return exchange(port,
                  std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + std::string(body),
                  method == "HEAD");
}

}  // namespace mirvane::test
