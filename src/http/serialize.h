#pragma once
// The response as it goes on the wire.
#include <string>

#include "http/message.h"

namespace mirvane::http {

// How the answer to one request goes out.
struct WireForm {
  unsigned version = 11;  // 10 for HTTP/1.0, 11 for HTTP/1.1
  bool keepAlive = true;  // the connection stays open for another request
  bool withBody = true;   // every request but HEAD
};

// Replaces wire with the response completed as the server contract says: a non-empty
// body without a Content-Type gets "text/plain; charset=utf-8"; Content-Length is
// added except for 1xx, 204 and 304, whose body is dropped; Connection is added
// where the version does not imply what keepAlive says. Then status line, header
// block and, withBody, the body, all in one buffer so that it goes out in one plain
// send.
void serializeResponse(std::string& wire, Response& response, WireForm form);

}  // namespace mirvane::http
