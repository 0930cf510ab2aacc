#pragma once
// The one HTTP client call of the program: a request to a service on this machine's
// IPv4 loopback address. Beast stays inside client.cpp.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvane::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Sends GET target to 127.0.0.1:port with the given headers (Host is set to the
// address itself) and reads the response header, leaving the body unread. One
// deadline covers connecting, sending and receiving. The status code, or none when
// no response header arrived in time or anything else failed.
std::optional<unsigned> loopbackGet(unsigned short port, std::string_view target, const Headers& headers,
                                    std::chrono::milliseconds timeout);

}  // namespace mirvane::http
