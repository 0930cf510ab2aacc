#pragma once
// The response as it goes on the wire.
#include <string>

#include "http/message.h"

namespace mirvane::http {

// Replaces wire with the response completed as the server contract says: a non-empty
// body without a Content-Type gets "text/plain; charset=utf-8"; Content-Length is
// added except for 1xx, 204 and 304, whose body is dropped; Connection is added
// where the version does not imply what keepAlive says. Then status line, header
// block and, withBody (every request but HEAD), the body, all in one buffer so that
// it goes out in one plain send. version is 10 for HTTP/1.0, 11 for HTTP/1.1.
void serializeResponse(std::string& wire, Response& response, unsigned version, bool keepAlive, bool withBody);

}  // namespace mirvane::http
