/*
 * Searches the routes in order, so the first of two equal paths wins.
 */
#include "http/router.h"

namespace mirvane::http {

const Route* Router::find(std::string_view path) const {
  for (const auto& [routePath, route] : exact)
    if (routePath == path) return &route;
  return nullptr;
}

}  // namespace mirvane::http
