#pragma once
// A running agent for the tests of the setups, on an ephemeral loopback port.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

#include "http/server.h"
#include "http/unique_fd.h"

namespace mirvane::test {

// An agent that ends on "/quit" as the real one does: it answers, and its port is free
// at once. onQuit, when set, hears each request first.
class QuittingAgent {
 public:
  explicit QuittingAgent(std::function<void()> onQuit = {}) : onQuit_(std::move(onQuit)) {}
  unsigned short port() const { return port_; }
  std::atomic<int> quits = 0;

 private:
  void quit() {
    if (onQuit_) onQuit_();
    ++quits;
    ::shutdown(listenFd_, SHUT_RDWR);
  }

  const std::function<void()> onQuit_;
  UniqueFd listener_{http::listenLoopback(0)};  // until the server takes it
  const int listenFd_ = listener_.get();         // the server's then, which stays open
  const unsigned short port_ = http::boundPort(listenFd_);
  http::ServerThread server_{
      std::move(listener_), http::Router{{{"/quit", {[this](const http::Request&, http::Response&) { quit(); }}}}},
      {std::chrono::seconds(2), std::chrono::seconds(2)}};
};

}  // namespace mirvane::test
