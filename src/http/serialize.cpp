#include "http/serialize.h"

#include <array>
#include <charconv>
#include <ostream>  // before Beast's status header, whose inline part writes to a stream
#include <string_view>

#include <boost/beast/http/status.hpp>

namespace mirvane::http {
namespace {

bool hasNoBody(unsigned status) { return status < 200 || status == 204 || status == 304; }

void appendNumber(std::string& out, std::size_t number) {
  std::array<char, 24> digits;
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  out.append(digits.data(), end);
}

}  // namespace

// Written by hand rather than through Beast's field container, which allocates a
// node per header (docs/benchmarks.md, the "/game" rows and "What the figures led
// to").
void serializeResponse(std::string& wire, Response& response, WireForm form) {
  namespace bhttp = boost::beast::http;
  const unsigned version = form.version;
  wire.assign("HTTP/");
  wire += {static_cast<char>('0' + version / 10), '.', static_cast<char>('0' + version % 10), ' '};
  appendNumber(wire, response.status);
  wire += ' ';
  const auto reason = bhttp::obsolete_reason(bhttp::int_to_status(response.status));
  wire.append(reason.data(), reason.size());
  wire += "\r\n";
  for (const auto& [name, value] : response.fields()) appendHeader(wire, name, value);
  if (response.block) wire += response.block->wire();
  if (hasNoBody(response.status)) {
    response.body.clear();
  } else {
    const bool typed = response.has("Content-Type") || (response.block && response.block->hasContentType());
    if (!response.body.empty() && !typed) appendHeader(wire, "Content-Type", "text/plain; charset=utf-8");
    wire += "Content-Length: ";
    appendNumber(wire, response.body.size());
    wire += "\r\n";
  }
  // What HTTP/1.1 assumes needs no word; what it does not, does.
  if (version >= 11 && !form.keepAlive) appendHeader(wire, "Connection", "close");
  if (version < 11 && form.keepAlive) appendHeader(wire, "Connection", "keep-alive");
  wire += "\r\n";
  if (form.withBody) wire += response.body;
}

}  // namespace mirvane::http
