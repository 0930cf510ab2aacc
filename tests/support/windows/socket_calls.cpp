/*
 * Does the raw client's socket work over Winsock: sockets travel as int, and handle() turns them
 * back into a SOCKET for the calls. Winsock fails until the process has called WSAStartup, which
 * does not happen here, so it must come before tcpSocket().
 */
#include "support/socket_calls.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace mirvane::test {
namespace {

SOCKET handle(int fd) { return static_cast<SOCKET>(fd); }

}  // namespace

int tcpSocket() {
  // Without the no-inherit flag a child process could inherit the socket and keep the connection
  // open after the test closes it.
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  // SOCKET is unsigned, so a failure cannot be told by a negative value and is compared before the
  // cast.
  return s == INVALID_SOCKET ? -1 : static_cast<int>(s);
}

bool bindSource(int fd, const char* address) {
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, address, &from.sin_addr);
  return bind(handle(fd), reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
}

bool connectLoopback(int fd, unsigned short port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(handle(fd), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

// Winsock raises no signal for a peer that is gone.
bool sendAll(int fd, std::string_view bytes) {
  return send(handle(fd), bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
}

bool readable(int fd, std::chrono::milliseconds wait) {
  WSAPOLLFD p{handle(fd), POLLRDNORM, 0};
  return WSAPoll(&p, 1, static_cast<int>(wait.count())) > 0;
}

long receiveSome(int fd, char* buffer, std::size_t size) { return recv(handle(fd), buffer, static_cast<int>(size), 0); }

long queuedBytes(int fd) {
  u_long queued = 0;
  return ioctlsocket(handle(fd), FIONREAD, &queued) == 0 ? static_cast<long>(queued) : -1;
}

}  // namespace mirvane::test
