#include "core/do_request.h"

#include <boost/json/stream_parser.hpp>
#include <optional>

#include "text/json_key.h"

namespace mirvane {
namespace {

// The first JSON value of the text, if it is complete and well formed.
std::optional<boost::json::value> firstValue(std::string_view text, bool cut) {
  // A deep value under a key that matches no field is skipped, not a reason to drop
  // the whole request. An action body of 4096 bytes nests no deeper than this, and the
  // parser's recursion for that many levels fits a thread's stack.
  boost::json::parse_options options;
  options.max_depth = 4096;
  boost::json::stream_parser parser({}, options);
  boost::system::error_code ec;
  parser.write_some(text.data(), text.size(), ec);
  if (ec) return std::nullopt;
  if (!parser.done()) {
    // A number at the very end only completes at the end of input; an input that
    // was cut off has no end here.
    if (cut) return std::nullopt;
    parser.finish(ec);
    if (ec) return std::nullopt;
  }
  return parser.release();
}

void readOpts(const boost::json::value& value, Options& opts) {
  if (value.is_null()) {
    opts.clear();
    return;
  }
  if (!value.is_object()) return;
  for (const auto& member : value.get_object()) {
    const auto& flag = member.value();
    opts[std::string(member.key())] = flag.is_bool() && flag.get_bool();
  }
}

}  // namespace

DoRequest decodeDoRequest(std::string_view body, bool cut) {
  DoRequest request;
  auto value = firstValue(body, cut);
  if (!value || !value->is_object()) return request;
  for (const auto& member : value->get_object()) {
    if (namesField(member.key(), "action")) {
      if (member.value().is_string()) request.action = member.value().get_string();
    } else if (namesField(member.key(), "opts")) {
      readOpts(member.value(), request.opts);
    }
  }
  return request;
}

}  // namespace mirvane
