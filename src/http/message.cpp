/*
 * Stores and looks up header fields, comparing names without regard to ASCII case. A response
 * counts the fields in use apart from the strings it holds: setting a header first looks for its
 * name among the counted ones, then takes a spare slot left by an earlier answer, and only then
 * grows the vector.
 */
#include "http/message.h"

#include <algorithm>

#include "http/overwrite.h"
#include "text/ascii.h"

namespace mirvane::http {

void appendHeader(std::string& wire, std::string_view name, std::string_view value) {
  wire.append(name).append(": ").append(value).append("\r\n");
}

HeaderBlock::HeaderBlock(std::span<const Field> fields) {
  for (const auto& [name, value] : fields) {
    appendHeader(wire_, name, value);
    hasContentType_ = hasContentType_ || asciiCaseEqual(name, "Content-Type");
  }
}

std::optional<std::string_view> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (asciiCaseEqual(key, name)) return std::string_view(value);
  return std::nullopt;
}

void Response::set(std::string_view name, std::string_view value) {
  for (std::size_t i = 0; i < count_; ++i)
    if (asciiCaseEqual(fields_[i].first, name)) {
      overwrite(fields_[i].second, value);
      return;
    }
  // With five slots and two in use, a new name overwrites the third; the vector grows only when
  // all are in use.
  if (count_ == fields_.size()) fields_.emplace_back();
  overwrite(fields_[count_].first, name);
  overwrite(fields_[count_].second, value);
  ++count_;
}

bool Response::has(std::string_view name) const {
  return std::any_of(fields().begin(), fields().end(),
                     [&](const Field& field) { return asciiCaseEqual(field.first, name); });
}

void Response::reset() {
  status = 200;
  body.clear();
  block = nullptr;
  then = nullptr;
  thenMayBlock = false;
  last = false;
  // The strings stay in fields_ for set to overwrite; only the count says they are unset.
  count_ = 0;
}

void notFound(Response& response) {
  response.status = 404;
  // Headers set earlier go, but block, then and last keep their values.
  response.clearFields();
  response.set("Content-Type", "text/plain; charset=utf-8");
  response.set("X-Content-Type-Options", "nosniff");
  response.body = "404 page not found\n";
}

bool isLoopbackPeer(std::string_view remoteHost) {
  return remoteHost == "127.0.0.1" || remoteHost == "::1";
}

}  // namespace mirvane::http
