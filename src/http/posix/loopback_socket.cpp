/*
 * Opens IPv4 TCP sockets that exec closes, and words the thread's errno.
 */
#include "http/loopback_socket.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace mirvane::http {

UniqueFd exclusiveTcpSocket() {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  if (!fd) return fd;
  fcntl(fd.get(), F_SETFD, FD_CLOEXEC);
  int on = 1;
  // Bind reads this option, so it is set before the socket is handed out.
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  return fd;
}

std::string lastSocketError() { return std::strerror(errno); }

}  // namespace mirvane::http
