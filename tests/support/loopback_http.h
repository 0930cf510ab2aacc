/*
 * Sends one request and collects bytes until the server closes the connection, then cuts them into
 * a RawReply. The request asks for Connection: close because the end of the stream, not
 * Content-Length, ends the body. A failure before a complete head arrives leaves status at 0,
 * which is how a caller tells it from a reply.
 */
#pragma once
// A bare HTTP/1.1 exchange over loopback for in-process server tests: one request on
// a fresh connection, the reply's status, headers and exact body bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <utility>
#include <vector>

namespace mirvane::testing {

struct RawReply {
  unsigned status = 0;  // 0: no reply
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first match wins. Comparing sizes first keeps a name from matching a longer one that
  // starts with it.
  std::optional<std::string> header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return std::nullopt;
  }
};

inline RawReply httpExchange(unsigned short port, std::string_view method, std::string_view target,
                             std::string_view body = {}) {
  RawReply reply;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return reply;
  // Applies to each recv, not to the whole exchange; a timeout ends the read loop just as a close
  // does.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string request = std::string(method) + " " + std::string(target) +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  std::string received;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[8192];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) received.append(buffer, static_cast<size_t>(n));
  }
  close(fd);

  auto headEnd = received.find("\r\n\r\n");
  if (headEnd == std::string::npos || received.size() < 12) return reply;
  // In "HTTP/1.1 404 Not Found" the code is the three characters from index 9, hence the minimum
  // of 12 above.
  reply.status = static_cast<unsigned>(std::atoi(received.substr(9, 3).c_str()));
  std::string_view head = std::string_view(received).substr(0, headEnd);
  head.remove_prefix(std::min(head.size(), head.find("\r\n") + 2));
  while (!head.empty()) {
    auto lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      reply.headers.emplace_back(line.substr(0, colon), value);
    }
    // The head was cut before the blank line, so its last line has no line break and ends the
    // loop.
    head = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
  }
  reply.body = received.substr(headEnd + 4);
  return reply;
}

}  // namespace mirvane::testing
