#pragma once
// Sends raw bytes to a server on 127.0.0.1 over a fresh connection, closes the
// sending side and reads until the server closes. The server must finish with every
// input within its own 2 s time-outs; one that keeps the connection open past the
// deadline, far beyond them so that a busy machine does not count, is a hang,
// reported as a crash.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace mirvane::fuzz {

inline constexpr int kExchangeDeadlineSeconds = 20;

inline void rawExchange(unsigned short port, std::string_view bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) std::abort();
  timeval deadline{kExchangeDeadlineSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &deadline, sizeof deadline);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // An interrupted connect goes on completing; the reads below wait for it.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINTR) std::abort();
  // The server may answer and close before it has read everything; what it did not
  // read is of no interest.
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  ::shutdown(fd, SHUT_WR);
  char buffer[4096];
  for (;;) {
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // libFuzzer's own time-out check interrupts calls with its alarm signal.
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    if (got == 0 || errno == ECONNRESET) break;
    std::fprintf(stderr, "the server kept the connection open for %d s\n", kExchangeDeadlineSeconds);
    std::abort();
  }
  ::close(fd);
}

}  // namespace mirvane::fuzz
