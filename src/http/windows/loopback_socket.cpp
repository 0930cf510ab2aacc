#include "http/loopback_socket.h"

#include <winsock2.h>

#include "http/windows/system_message.h"

namespace mirvane::http {
namespace {

// Winsock's handles are kernel handles, whose values fit 32 bits on 64-bit Windows:
// the program keeps them in the int of a descriptor.
UniqueFd held(SOCKET socket) { return UniqueFd(socket == INVALID_SOCKET ? -1 : static_cast<int>(socket)); }

}  // namespace

UniqueFd exclusiveTcpSocket() {
  UniqueFd fd = held(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  if (!fd) return fd;
  BOOL on = TRUE;
  if (setsockopt(static_cast<SOCKET>(fd.get()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof on) != 0)
    return UniqueFd();
  return fd;
}

std::string lastSocketError() { return systemMessage(static_cast<unsigned long>(WSAGetLastError())); }

}  // namespace mirvane::http
