#pragma once
// The few socket calls whose form differs between POSIX and Winsock; the rest of
// the server uses the calls both share.
#include <string>

#include "http/unique_fd.h"

namespace mirvane::http {

// A TCP socket over IPv4, not inherited by started programs, that may bind a port
// no other socket holds and none other: on POSIX with SO_REUSEADDR, which there only
// allows a port in TIME_WAIT; on Windows, where SO_REUSEADDR would let a second
// socket take over a port in use, with SO_EXCLUSIVEADDRUSE.
UniqueFd exclusiveTcpSocket();

// The system's words for why the calling thread's last socket call failed: errno's
// message on POSIX, WSAGetLastError()'s on Windows.
std::string lastSocketError();

}  // namespace mirvane::http
