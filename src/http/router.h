#pragma once
// Which handler answers a request: exact-path routes, any method.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/message.h"

namespace mirvane::http {

using Handler = std::function<void(const Request&, Response&)>;

struct Route {
  Handler handler;
  // Handlers that run an outside program or wait must not hold up the io thread:
  // they run on a thread of their own while the connection waits.
  bool mayBlock = false;
  std::size_t bodyLimit = 0;  // bytes of the body kept; the rest is read and dropped
};

struct Router {
  std::vector<std::pair<std::string, Route>> exact;  // matched on the path alone

  // The route of exactly this path, or null: the path gets the standard 404.
  const Route* find(std::string_view path) const;
};

}  // namespace mirvane::http
