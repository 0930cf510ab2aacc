/*
 * Wraps the POSIX socket calls for a test's raw client, reducing each result to a descriptor, a
 * bool or a byte count. A test makes a socket, may bind its source address before it connects,
 * then sends, polls and reads. Nothing here closes the descriptor; that stays with the caller.
 */
#include "support/socket_calls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace mirvane::test {

int tcpSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool bindSource(int fd, const char* address) {
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, address, &from.sin_addr);
  return bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
}

bool connectLoopback(int fd, unsigned short port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

bool sendAll(int fd, std::string_view bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool readable(int fd, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  // poll reports POLLHUP and POLLERR unasked, so a broken connection counts as readable too, and
  // the next receive tells the difference.
  return poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

long receiveSome(int fd, char* buffer, std::size_t size) { return recv(fd, buffer, size, 0); }

long queuedBytes(int fd) {
  int queued = 0;
  return ioctl(fd, FIONREAD, &queued) == 0 ? queued : -1;
}

}  // namespace mirvane::test
