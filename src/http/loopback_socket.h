#pragma once
// The few socket calls whose form differs between POSIX and Winsock; the rest of
// the server uses the calls both share.
#include "http/unique_fd.h"

namespace mirvane::http {

// A TCP socket over IPv4, not inherited by started programs, that may bind a port
// no other socket holds and none other: on POSIX with SO_REUSEADDR, which there only
// allows a port in TIME_WAIT; on Windows, where SO_REUSEADDR would let a second
// socket take over a port in use, with SO_EXCLUSIVEADDRUSE.
UniqueFd exclusiveTcpSocket();

}  // namespace mirvane::http
