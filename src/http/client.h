#pragma once
// The one HTTP client call of the program: a request to a service on this machine's
// IPv4 loopback address. Beast stays inside client.cpp.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace mirvane::http {

// Sends GET target to 127.0.0.1:port with the given headers (Host is set to the
// address itself) and reads the response header, leaving the body unread. One
// deadline covers connecting, sending and receiving. The status code, or none when
// no response header arrived in time or anything else failed.
std::optional<unsigned> loopbackGet(unsigned short port, std::string_view target, const std::vector<Field>& headers,
                                    std::chrono::milliseconds timeout);

}  // namespace mirvane::http
